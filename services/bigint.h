#pragma once

#include <QtGlobal>

#include <gmp.h>
#include <string>

// Arbitrary-precision signed integer with value semantics over one GMP integer. Pagemoor exports the
// whole class, free operators included, from its executable for outside callers.
//
// Text is read like GMP's mpz_set_str: leading white space, one optional "-", a base prefix in base 0
// ("0x", "0b", "0"), digits with white space between them allowed. Only bases 0 and 2 to 36 are
// accepted; invalid text or another base gives the value 0.
//
// GMP aborts the process on a zero divisor and on a modular power without a result. Those inputs are
// refused here instead: a zero divisor or modulus, or a negative exponent whose base has no inverse,
// gives the value 0. A base outside -36 ... 36 for getString gives an empty text.
class Q_DECL_EXPORT BigInt
{
public:
    BigInt();
    BigInt(long long value);
    // A copy whose storage is sized beforehand for `bits` bits when `bits` > 0.
    BigInt(const BigInt& other, int bits = 0);
    BigInt(const std::string& text, int base);
    // The text made of `count` copies of `digit`, read in `base`.
    BigInt(char digit, unsigned int count, int base);
    ~BigInt();

    BigInt& operator=(const BigInt& other);
    BigInt& operator=(const std::string& text);
    BigInt& operator=(long long value);

    BigInt operator-() const;
    BigInt operator~() const;
    bool operator!() const;

    BigInt& operator++();
    BigInt& operator--();
    BigInt operator++(int);
    BigInt operator--(int);

    BigInt& operator*=(const BigInt& other);
    BigInt& operator*=(const std::string& other);
    BigInt& operator*=(long long other);
    BigInt& operator+=(const BigInt& other);
    BigInt& operator+=(const std::string& other);
    BigInt& operator+=(long long other);
    BigInt& operator-=(const BigInt& other);
    BigInt& operator-=(const std::string& other);
    BigInt& operator-=(long long other);
    // Quotient truncated toward zero; remainder with the sign of the dividend.
    BigInt& operator/=(const BigInt& other);
    BigInt& operator/=(const std::string& other);
    BigInt& operator/=(long long other);
    BigInt& operator%=(const BigInt& other);
    BigInt& operator%=(const std::string& other);
    BigInt& operator%=(long long other);

    // Bitwise operations on the two's-complement representation of infinite width.
    BigInt& operator&=(const BigInt& other);
    BigInt& operator&=(long long other);
    BigInt& operator^=(const BigInt& other);
    BigInt& operator^=(long long other);
    BigInt& operator|=(const BigInt& other);
    BigInt& operator|=(long long other);

    // Shifts move the magnitude by the count modulo 64 and keep the sign. A left shift keeps the number
    // of 64-bit words the magnitude had: the bits pushed out of its top word are lost.
    BigInt& operator>>=(int count);
    BigInt& operator<<=(int count);

    static BigInt bigPow10(unsigned short exponent);
    // Reads the text in base 16 without any prefix.
    void fromHex(const std::string& text);
    BigInt& gcd(const BigInt& a, const BigInt& b);
    // Bases 2 to 36 give lower-case letters, -2 to -36 upper-case ones; -1, 0 and 1 mean 10.
    std::string getString(int base) const;
    // False accepts numbers that passed the probabilistic rounds, true only proven primes.
    bool isPrime(bool strict) const;
    int longBits() const;
    int longBytes() const;
    // The value becomes itself to the power `exponent`. A result of more than maxPowBits bits is
    // refused and gives 0: GMP would end the process on the largest exponents, and sizeBits() could
    // not report the size of such a result as an int.
    static constexpr unsigned long long maxPowBits = 1ULL << 26;
    BigInt& pow(unsigned long long exponent);
    // The result lies in 0 ... |modulus| - 1; a negative exponent uses the inverse modulo `modulus`.
    BigInt& powm(const BigInt& exponent, const BigInt& modulus);
    static BigInt powm(const BigInt& base, const BigInt& exponent, const BigInt& modulus);
    int sizeBits() const;
    int sizeBytes() const;
    int sizeType() const;
    BigInt& toNegative();

private:
    // Gives the free operators in bigint.cpp the GMP integer; defined there only.
    friend struct BigIntAccess;

    mpz_t value;
};

Q_DECL_EXPORT BigInt operator+(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator+(BigInt a, const std::string& b);
Q_DECL_EXPORT BigInt operator+(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator+(long long a, const BigInt& b);
Q_DECL_EXPORT BigInt operator+(const std::string& a, const BigInt& b);

Q_DECL_EXPORT BigInt operator-(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator-(BigInt a, const std::string& b);
Q_DECL_EXPORT BigInt operator-(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator-(long long a, const BigInt& b);
Q_DECL_EXPORT BigInt operator-(const std::string& a, const BigInt& b);

Q_DECL_EXPORT BigInt operator*(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator*(BigInt a, const std::string& b);
Q_DECL_EXPORT BigInt operator*(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator*(long long a, const BigInt& b);

Q_DECL_EXPORT BigInt operator/(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator/(BigInt a, const std::string& b);
Q_DECL_EXPORT BigInt operator/(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator/(long long a, const BigInt& b);
Q_DECL_EXPORT BigInt operator/(const std::string& a, const BigInt& b);

Q_DECL_EXPORT BigInt operator%(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator%(BigInt a, const std::string& b);
Q_DECL_EXPORT BigInt operator%(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator%(long long a, const BigInt& b);
Q_DECL_EXPORT BigInt operator%(const std::string& a, const BigInt& b);

Q_DECL_EXPORT BigInt operator&(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator&(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator^(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator^(BigInt a, long long b);
Q_DECL_EXPORT BigInt operator|(BigInt a, const BigInt& b);
Q_DECL_EXPORT BigInt operator|(BigInt a, long long b);

Q_DECL_EXPORT BigInt operator>>(BigInt a, int count);
Q_DECL_EXPORT BigInt operator<<(BigInt a, int count);

Q_DECL_EXPORT bool operator==(const std::string& a, const BigInt& b);
Q_DECL_EXPORT bool operator==(const BigInt& a, const BigInt& b);
Q_DECL_EXPORT bool operator==(const BigInt& a, const std::string& b);
Q_DECL_EXPORT bool operator==(const BigInt& a, long long b);
Q_DECL_EXPORT bool operator!=(const std::string& a, const BigInt& b);
Q_DECL_EXPORT bool operator!=(const BigInt& a, const BigInt& b);
Q_DECL_EXPORT bool operator!=(const BigInt& a, const std::string& b);
Q_DECL_EXPORT bool operator!=(const BigInt& a, long long b);
Q_DECL_EXPORT bool operator<(const std::string& a, const BigInt& b);
Q_DECL_EXPORT bool operator<(const BigInt& a, const BigInt& b);
Q_DECL_EXPORT bool operator<(const BigInt& a, const std::string& b);
Q_DECL_EXPORT bool operator<(const BigInt& a, long long b);
Q_DECL_EXPORT bool operator<=(const std::string& a, const BigInt& b);
Q_DECL_EXPORT bool operator<=(const BigInt& a, const BigInt& b);
Q_DECL_EXPORT bool operator<=(const BigInt& a, const std::string& b);
Q_DECL_EXPORT bool operator<=(const BigInt& a, long long b);
Q_DECL_EXPORT bool operator>(const std::string& a, const BigInt& b);
Q_DECL_EXPORT bool operator>(const BigInt& a, const BigInt& b);
Q_DECL_EXPORT bool operator>(const BigInt& a, const std::string& b);
Q_DECL_EXPORT bool operator>(const BigInt& a, long long b);
Q_DECL_EXPORT bool operator>=(const std::string& a, const BigInt& b);
Q_DECL_EXPORT bool operator>=(const BigInt& a, const BigInt& b);
Q_DECL_EXPORT bool operator>=(const BigInt& a, const std::string& b);
Q_DECL_EXPORT bool operator>=(const BigInt& a, long long b);
