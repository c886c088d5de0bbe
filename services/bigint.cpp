/*
 * Does signed integer arithmetic of arbitrary size on one GMP integer per object. The in-place
 * operators work directly on that integer; the free binary operators mostly copy or convert the
 * left operand and hand over to the in-place form. Text operands are read through setText in base
 * 10, and long long operands reach GMP as a magnitude plus a sign or as a temporary object.
 * Comparisons go through the two compare functions, which reach the GMP integer through
 * BigIntAccess. Zero divisors are tested before the GMP call, so those tests must stay ahead of
 * it.
 */
#include "bigint.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The long long forms hand magnitudes to GMP's unsigned long functions, and the size queries count
// 64-bit words.
static_assert(sizeof(unsigned long) == sizeof(unsigned long long), "GMP's unsigned long must hold 64 bits");
static_assert(GMP_NUMB_BITS == 64, "GMP words must be 64 bits wide");

// Lets the non-member functions here work on the private GMP integer. The pointers refer to the
// object's own storage, so they must not outlive it.
struct BigIntAccess
{
    static mpz_ptr of(BigInt& x) { return x.value; }
    static mpz_srcptr of(const BigInt& x) { return x.value; }
};

namespace {

// Also right for the smallest long long, whose magnitude does not fit a long long.
unsigned long magnitude(long long v)
{
    // The subtraction wraps modulo 2^64: -5 converts to 2^64 - 5, and 0 minus that is 5. The
    // smallest long long gives 2^63.
    return v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
}

// GMP leaves the old value on invalid text and mishandles bases it does not know; a text that GMP
// cannot see whole (an embedded NUL) is invalid as well.
void setText(mpz_ptr target, const std::string& text, int base)
{
    // Base 0 lets GMP choose the base from the text's prefix.
    const bool knownBase = base == 0 || (base >= 2 && base <= 36);
    if (!knownBase || text.find('\0') != std::string::npos || mpz_set_str(target, text.c_str(), base) != 0)
        mpz_set_ui(target, 0);
}

// Only the sign of the result has a meaning: negative, zero or positive for a below, equal to or
// above b.
int compare(const BigInt& a, const BigInt& b)
{
    return mpz_cmp(BigIntAccess::of(a), BigIntAccess::of(b));
}

// Needs no temporary BigInt: a signed long is as wide as a long long here, so b arrives unchanged.
int compare(const BigInt& a, long long b)
{
    return mpz_cmp_si(BigIntAccess::of(a), b);
}

} // namespace

BigInt::BigInt()
{
    mpz_init(value);
}

BigInt::BigInt(long long v)
{
    mpz_init_set_si(value, v);
}

// The reserved size is no limit: mpz_set enlarges the storage when the other value needs more than
// the given bits.
BigInt::BigInt(const BigInt& other, int bits)
{
    if (bits > 0) {
        mpz_init2(value, static_cast<mp_bitcnt_t>(bits));
        mpz_set(value, other.value);
    } else {
        mpz_init_set(value, other.value);
    }
}

BigInt::BigInt(const std::string& text, int base)
{
    // The integer must be initialised before setText, which assigns to an existing GMP integer on
    // both its paths.
    mpz_init(value);
    setText(value, text, base);
}

// Builds the repeated text first, so '9', 3 and base 10 read "999" and give 999.
BigInt::BigInt(char digit, unsigned int count, int base) : BigInt(std::string(count, digit), base) {}

// Pairs with the one mpz_init call that each constructor makes; a second initialisation of the
// same object would leak its first storage.
BigInt::~BigInt()
{
    mpz_clear(value);
}

// Copies the digits into this object's own storage, so the two objects stay independent. Assigning
// an object to itself is harmless in GMP.
BigInt& BigInt::operator=(const BigInt& other)
{
    mpz_set(value, other.value);
    return *this;
}

BigInt& BigInt::operator=(const std::string& text)
{
    setText(value, text, 10);
    return *this;
}

BigInt& BigInt::operator=(long long v)
{
    mpz_set_si(value, v);
    return *this;
}

BigInt BigInt::operator-() const
{
    BigInt result(*this);
    mpz_neg(result.value, result.value);
    return result;
}

// Gives -x - 1, the complement in two's complement of infinite width: ~5 is -6 and ~-1 is 0.
BigInt BigInt::operator~() const
{
    BigInt result(*this);
    mpz_com(result.value, result.value);
    return result;
}

bool BigInt::operator!() const
{
    return mpz_sgn(value) == 0;
}

BigInt& BigInt::operator++()
{
    mpz_add_ui(value, value, 1);
    return *this;
}

BigInt& BigInt::operator--()
{
    mpz_sub_ui(value, value, 1);
    return *this;
}

// The copy is taken before the increment, as the postfix form has to return the earlier value.
BigInt BigInt::operator++(int)
{
    BigInt old(*this);
    ++*this;
    return old;
}

BigInt BigInt::operator--(int)
{
    BigInt old(*this);
    --*this;
    return old;
}

BigInt& BigInt::operator*=(const BigInt& other)
{
    mpz_mul(value, value, other.value);
    return *this;
}

BigInt& BigInt::operator*=(const std::string& other)
{
    return *this *= BigInt(other, 10);
}

// Multiplies by the magnitude and then restores the sign: -3 times -4 becomes -3 × 4 = -12,
// negated to 12.
BigInt& BigInt::operator*=(long long other)
{
    mpz_mul_ui(value, value, magnitude(other));
    if (other < 0)
        mpz_neg(value, value);
    return *this;
}

BigInt& BigInt::operator+=(const BigInt& other)
{
    mpz_add(value, value, other.value);
    return *this;
}

BigInt& BigInt::operator+=(const std::string& other)
{
    return *this += BigInt(other, 10);
}

// GMP's functions take an unsigned operand, so a negative one changes the operation: adding -5
// subtracts 5.
BigInt& BigInt::operator+=(long long other)
{
    if (other < 0)
        mpz_sub_ui(value, value, magnitude(other));
    else
        mpz_add_ui(value, value, magnitude(other));
    return *this;
}

BigInt& BigInt::operator-=(const BigInt& other)
{
    mpz_sub(value, value, other.value);
    return *this;
}

BigInt& BigInt::operator-=(const std::string& other)
{
    return *this -= BigInt(other, 10);
}

BigInt& BigInt::operator-=(long long other)
{
    if (other < 0)
        mpz_add_ui(value, value, magnitude(other));
    else
        mpz_sub_ui(value, value, magnitude(other));
    return *this;
}

BigInt& BigInt::operator/=(const BigInt& other)
{
    // This test comes first because GMP would end the process on a zero divisor.
    if (mpz_sgn(other.value) == 0)
        mpz_set_ui(value, 0);
    else
        mpz_tdiv_q(value, value, other.value);
    return *this;
}

// Text that cannot be read becomes 0 and so counts as a zero divisor, which makes the quotient 0.
BigInt& BigInt::operator/=(const std::string& other)
{
    return *this /= BigInt(other, 10);
}

BigInt& BigInt::operator/=(long long other)
{
    if (other == 0) {
        mpz_set_ui(value, 0);
        return *this;
    }
    // Truncation toward zero is symmetric, so the sign can be applied afterwards: 7 / -2 is
    // computed as 7 / 2 = 3, then negated to -3.
    mpz_tdiv_q_ui(value, value, magnitude(other));
    if (other < 0)
        mpz_neg(value, value);
    return *this;
}

BigInt& BigInt::operator%=(const BigInt& other)
{
    if (mpz_sgn(other.value) == 0)
        mpz_set_ui(value, 0);
    else
        mpz_tdiv_r(value, value, other.value);
    return *this;
}

BigInt& BigInt::operator%=(const std::string& other)
{
    return *this %= BigInt(other, 10);
}

// The divisor's sign is dropped because the remainder follows the dividend alone: -7 % 3 and -7 %
// -3 both give -1.
BigInt& BigInt::operator%=(long long other)
{
    if (other == 0)
        mpz_set_ui(value, 0);
    else
        mpz_tdiv_r_ui(value, value, magnitude(other));
    return *this;
}

BigInt& BigInt::operator&=(const BigInt& other)
{
    mpz_and(value, value, other.value);
    return *this;
}

// Goes through a full BigInt so that a negative operand acts as its endless two's-complement
// pattern; -1 has every bit set and leaves the value unchanged.
BigInt& BigInt::operator&=(long long other)
{
    return *this &= BigInt(other);
}

BigInt& BigInt::operator^=(const BigInt& other)
{
    mpz_xor(value, value, other.value);
    return *this;
}

BigInt& BigInt::operator^=(long long other)
{
    return *this ^= BigInt(other);
}

BigInt& BigInt::operator|=(const BigInt& other)
{
    mpz_ior(value, value, other.value);
    return *this;
}

BigInt& BigInt::operator|=(long long other)
{
    return *this |= BigInt(other);
}

// A negative count n shifts by n modulo 64 taken as 0 ... 63 (-1 shifts by 63).
BigInt& BigInt::operator>>=(int count)
{
    // A count of 64 becomes 0 and leaves the value as it is. The division below truncates toward
    // zero, so -5 >> 1 gives -2, where an arithmetic shift would give -3.
    const unsigned int shift = static_cast<unsigned int>(count) % 64;
    if (shift != 0)
        mpz_tdiv_q_2exp(value, value, shift);
    return *this;
}

BigInt& BigInt::operator<<=(int count)
{
    const unsigned int shift = static_cast<unsigned int>(count) % 64;
    if (shift == 0 || mpz_sgn(value) == 0)
        return *this;
    // The width has to be taken before the shift, which may add a word. For 3 << 63 it is 64 bits:
    // the product 3 × 2^63 is cut to its low 64 bits, leaving 2^63.
    const mp_bitcnt_t width = mpz_size(value) * GMP_NUMB_BITS;
    mpz_mul_2exp(value, value, shift);
    mpz_tdiv_r_2exp(value, value, width);
    return *this;
}

BigInt BigInt::bigPow10(unsigned short exponent)
{
    BigInt result;
    mpz_ui_pow_ui(result.value, 10, exponent);
    return result;
}

// A "0x" prefix makes the text invalid in base 16 and gives 0, while "ff" gives 255.
void BigInt::fromHex(const std::string& text)
{
    setText(value, text, 16);
}

// Overwrites this object's value, which is not itself an operand. The result is never negative: 12
// and -18 give 6.
BigInt& BigInt::gcd(const BigInt& a, const BigInt& b)
{
    mpz_gcd(value, a.value, b.value);
    return *this;
}

std::string BigInt::getString(int base) const
{
    if (base >= -1 && base <= 1)
        base = 10;
    if (base > 36 || base < -36)
        return std::string();
    // mpz_sizeinbase may exceed the digit count by one; the sign and the terminator need one each.
    std::string text(mpz_sizeinbase(value, std::abs(base)) + 2, '\0');
    mpz_get_str(text.data(), base, value);
    // Cuts the buffer at GMP's terminator: 255 in base 16 reserves 2 + 2 characters and keeps the
    // two of "ff".
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool BigInt::isPrime(bool strict) const
{
    // GMP answers 0 for composite, 1 for probably prime and 2 for certainly prime. Subtracting 1
    // in strict mode leaves only the answer 2 above zero.
    return mpz_probab_prime_p(value, 50) - (strict ? 1 : 0) > 0;
}

// Measures the base 2 text, minus sign included: 5 gives 3, -5 gives 4 and 0 gives 1.
int BigInt::longBits() const
{
    return static_cast<int>(getString(2).size());
}

int BigInt::longBytes() const
{
    // Rounds up to whole bytes: 8 bits give 1 and 9 bits give 2.
    return (longBits() + 7) / 8;
}

BigInt& BigInt::pow(unsigned long long exponent)
{
    // 0, 1 and -1 keep their size whatever the exponent; any other base has at least one bit more
    // per unit of the exponent, so the exponent alone rules out the largest ones before the exact
    // size, floor(exponent × log2 |base|) + 1 bits, is worked out.
    if (exponent > 0 && mpz_cmpabs_ui(value, 1) > 0) {
        // With |base| of at least 2 the result has at least exponent + 1 bits, so it is over the
        // limit here.
        if (exponent >= maxPowBits) {
            mpz_set_ui(value, 0);
            return *this;
        }
        long binaryExponent = 0;
        // Splits the value into mantissa × 2^binaryExponent with the mantissa's magnitude in 0.5
        // ... 1, 1 excluded. This avoids the overflow a plain conversion to double would risk;
        // fabs is there because log2 needs a positive argument.
        const double mantissa = std::fabs(mpz_get_d_2exp(&binaryExponent, value));
        const long double log2Base = binaryExponent + std::log2(static_cast<long double>(mantissa));
        // For 10 to the power 3, 10 is 0.625 × 2^4, log2Base is about 3.32, and floor(9.97) + 1
        // gives 10 bits, the length of 1000.
        const long double resultBits = std::floor(exponent * log2Base) + 1;
        if (resultBits > static_cast<long double>(maxPowBits)) {
            mpz_set_ui(value, 0);
            return *this;
        }
    }
    mpz_pow_ui(value, value, static_cast<unsigned long>(exponent));
    return *this;
}

BigInt& BigInt::powm(const BigInt& exponent, const BigInt& modulus)
{
    if (mpz_sgn(modulus.value) == 0) {
        mpz_set_ui(value, 0);
        return *this;
    }
    if (mpz_sgn(exponent.value) >= 0) {
        mpz_powm(value, value, exponent.value, modulus.value);
        return *this;
    }
    // GMP aborts when the inverse it needs for a negative exponent does not exist: look for it first.
    BigInt inverse;
    // The inverse turns the negative exponent into a positive one: 3^-2 modulo 7 uses the inverse
    // 5, and 5^2 = 25 gives 4. For 2 modulo 4 there is no inverse, so the result is 0.
    if (mpz_invert(inverse.value, value, modulus.value) == 0) {
        mpz_set_ui(value, 0);
        return *this;
    }
    const BigInt positive = -exponent;
    mpz_powm(value, inverse.value, positive.value, modulus.value);
    return *this;
}

BigInt BigInt::powm(const BigInt& base, const BigInt& exponent, const BigInt& modulus)
{
    BigInt result(base);
    result.powm(exponent, modulus);
    return result;
}

// Counts whole words in use, not significant bits: 0 gives 0 and 1 gives 64.
int BigInt::sizeBits() const
{
    return static_cast<int>(mpz_size(value)) * 64;
}

int BigInt::sizeBytes() const
{
    return static_cast<int>(mpz_size(value)) * 8;
}

// Reports the bytes allocated, which can exceed sizeBytes(): the value 1 copied with 256 bits
// reserved gives 32 here and 8 there.
int BigInt::sizeType() const
{
    return value->_mp_alloc * 8;
}

// Flips the sign in place, so a negative value becomes positive.
BigInt& BigInt::toNegative()
{
    mpz_neg(value, value);
    return *this;
}

// The by-value left operand is a private copy, so the in-place operator can change it without
// touching the caller's object.
BigInt operator+(BigInt a, const BigInt& b)
{
    return a += b;
}

BigInt operator+(BigInt a, const std::string& b)
{
    return a += b;
}

BigInt operator+(BigInt a, long long b)
{
    return a += b;
}

// Addition commutes, so b is copied and a added to it, which spares converting a.
BigInt operator+(long long a, const BigInt& b)
{
    BigInt result(b);
    return result += a;
}

BigInt operator+(const std::string& a, const BigInt& b)
{
    BigInt result(a, 10);
    return result += b;
}

BigInt operator-(BigInt a, const BigInt& b)
{
    return a -= b;
}

BigInt operator-(BigInt a, const std::string& b)
{
    return a -= b;
}

BigInt operator-(BigInt a, long long b)
{
    return a -= b;
}

BigInt operator-(long long a, const BigInt& b)
{
    BigInt result;
    mpz_ptr r = BigIntAccess::of(result);
    if (a >= 0) {
        mpz_ui_sub(r, magnitude(a), BigIntAccess::of(b));
    } else {
        // For a negative a, a - b equals -(b + |a|): -5 - 3 is computed as 3 + 5 = 8, then negated
        // to -8.
        mpz_add_ui(r, BigIntAccess::of(b), magnitude(a));
        mpz_neg(r, r);
    }
    return result;
}

BigInt operator-(const std::string& a, const BigInt& b)
{
    BigInt result(a, 10);
    return result -= b;
}

BigInt operator*(BigInt a, const BigInt& b)
{
    return a *= b;
}

BigInt operator*(BigInt a, const std::string& b)
{
    return a *= b;
}

BigInt operator*(BigInt a, long long b)
{
    return a *= b;
}

BigInt operator*(long long a, const BigInt& b)
{
    BigInt result(b);
    return result *= a;
}

BigInt operator/(BigInt a, const BigInt& b)
{
    return a /= b;
}

BigInt operator/(BigInt a, const std::string& b)
{
    return a /= b;
}

BigInt operator/(BigInt a, long long b)
{
    return a /= b;
}

// Division does not commute, so a has to become a BigInt and serve as the dividend.
BigInt operator/(long long a, const BigInt& b)
{
    BigInt result(a);
    return result /= b;
}

BigInt operator/(const std::string& a, const BigInt& b)
{
    BigInt result(a, 10);
    return result /= b;
}

BigInt operator%(BigInt a, const BigInt& b)
{
    return a %= b;
}

BigInt operator%(BigInt a, const std::string& b)
{
    return a %= b;
}

BigInt operator%(BigInt a, long long b)
{
    return a %= b;
}

BigInt operator%(long long a, const BigInt& b)
{
    BigInt result(a);
    return result %= b;
}

BigInt operator%(const std::string& a, const BigInt& b)
{
    BigInt result(a, 10);
    return result %= b;
}

BigInt operator&(BigInt a, const BigInt& b)
{
    return a &= b;
}

BigInt operator&(BigInt a, long long b)
{
    return a &= b;
}

BigInt operator^(BigInt a, const BigInt& b)
{
    return a ^= b;
}

BigInt operator^(BigInt a, long long b)
{
    return a ^= b;
}

BigInt operator|(BigInt a, const BigInt& b)
{
    return a |= b;
}

BigInt operator|(BigInt a, long long b)
{
    return a |= b;
}

BigInt operator>>(BigInt a, int count)
{
    return a >>= count;
}

// 1 << 64 stays 1, since the count is taken modulo 64.
BigInt operator<<(BigInt a, int count)
{
    return a <<= count;
}

bool operator==(const std::string& a, const BigInt& b)
{
    return compare(BigInt(a, 10), b) == 0;
}

bool operator==(const BigInt& a, const BigInt& b)
{
    return compare(a, b) == 0;
}

// Unreadable text compares as 0, so a zero value equals it.
bool operator==(const BigInt& a, const std::string& b)
{
    return compare(a, BigInt(b, 10)) == 0;
}

bool operator==(const BigInt& a, long long b)
{
    return compare(a, b) == 0;
}

bool operator!=(const std::string& a, const BigInt& b)
{
    return compare(BigInt(a, 10), b) != 0;
}

bool operator!=(const BigInt& a, const BigInt& b)
{
    return compare(a, b) != 0;
}

bool operator!=(const BigInt& a, const std::string& b)
{
    return compare(a, BigInt(b, 10)) != 0;
}

bool operator!=(const BigInt& a, long long b)
{
    return compare(a, b) != 0;
}

bool operator<(const std::string& a, const BigInt& b)
{
    return compare(BigInt(a, 10), b) < 0;
}

bool operator<(const BigInt& a, const BigInt& b)
{
    return compare(a, b) < 0;
}

bool operator<(const BigInt& a, const std::string& b)
{
    return compare(a, BigInt(b, 10)) < 0;
}

bool operator<(const BigInt& a, long long b)
{
    return compare(a, b) < 0;
}

bool operator<=(const std::string& a, const BigInt& b)
{
    return compare(BigInt(a, 10), b) <= 0;
}

bool operator<=(const BigInt& a, const BigInt& b)
{
    return compare(a, b) <= 0;
}

bool operator<=(const BigInt& a, const std::string& b)
{
    return compare(a, BigInt(b, 10)) <= 0;
}

bool operator<=(const BigInt& a, long long b)
{
    return compare(a, b) <= 0;
}

bool operator>(const std::string& a, const BigInt& b)
{
    return compare(BigInt(a, 10), b) > 0;
}

bool operator>(const BigInt& a, const BigInt& b)
{
    return compare(a, b) > 0;
}

bool operator>(const BigInt& a, const std::string& b)
{
    return compare(a, BigInt(b, 10)) > 0;
}

bool operator>(const BigInt& a, long long b)
{
    return compare(a, b) > 0;
}

bool operator>=(const std::string& a, const BigInt& b)
{
    return compare(BigInt(a, 10), b) >= 0;
}

bool operator>=(const BigInt& a, const BigInt& b)
{
    return compare(a, b) >= 0;
}

bool operator>=(const BigInt& a, const std::string& b)
{
    return compare(a, BigInt(b, 10)) >= 0;
}

bool operator>=(const BigInt& a, long long b)
{
    return compare(a, b) >= 0;
}
