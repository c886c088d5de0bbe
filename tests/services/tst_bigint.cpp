/*
 * Exercises the big integer class through its public constructors, operators and named members. A
 * slot ending in _data fills a table, and the slot of the same name then runs once per row,
 * fetching the columns by name. Results are compared either as decimal text, which the two text()
 * helpers produce for BigInt and for 128-bit integers, or directly against 64-bit values. Where an
 * operation accepts several operand forms (BigInt, long long, decimal text), the forms are held to
 * one expected result, so they cannot drift apart. Objects under test are built inside the slots,
 * so no slot depends on another having run.
 */
#include "bigint.h"

#include <QtTest>

#include <climits>
#include <functional>

using BigIntProducer = std::function<BigInt()>;
// Test table columns travel through QVariant, so the function type must be declared as a metatype
// before addColumn() and QFETCH can use it. The macro specialises a Qt template and has to stay
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(BigIntProducer)

namespace {

// Fixes the base at 10 so that its output can be compared with the __int128 overload. Comparing
// byte arrays also makes QCOMPARE print both numbers on a mismatch.
QByteArray text(const BigInt& x)
{
    return QByteArray::fromStdString(x.getString(10));
}

// Expected values come from the compiler's 128-bit integers, an arithmetic independent of GMP.
QByteArray text(__int128 v)
{
    // The digit loop below would run zero times for 0 and leave the text empty.
    if (v == 0)
        return "0";
    const bool negative = v < 0;
    // The sign is removed in unsigned arithmetic, where negation wraps instead of overflowing.
    // This keeps the smallest __int128 valid as well, since its magnitude 2^127 has no signed
    // counterpart.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    QByteArray digits;
    while (magnitude != 0) {
        // The remainder yields the lowest digit first, so each digit goes in front of those
        // already found: 27 gives "7", then "27".
        digits.prepend(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + digits : digits;
}

// Builds the text operand for the operators that take std::string, from the same number the other
// operand forms use.
std::string decimal(long long v)
{
    return std::to_string(v);
}

// The smallest magnitude that needs a second 64-bit word. Its low word is all zero, so code that
// looked at the low word alone would take it for 0.
const QByteArray twoTo64 = "18446744073709551616";

} // namespace

// The Qt test runner finds the private slots through the meta-object and calls them in the order
// declared here. A slot without a _data partner, such as incrementsAndCopies(), runs once. Column
// names and types in a _data slot must match the QFETCH lines of its partner exactly.
class TestBigInt : public QObject
{
    Q_OBJECT

private slots:
    void readsText_data();
    void readsText();
    void charCountConstructor_data();
    void charCountConstructor();
    void bigPow10_data();
    void bigPow10();
    void divisionSigns_data();
    void divisionSigns();
    void arithmeticOperandForms_data();
    void arithmeticOperandForms();
    void bitwise_data();
    void bitwise();
    void comparisons_data();
    void comparisons();
    void incrementsAndCopies();
    void getString_data();
    void getString();
    void powm_data();
    void powm();
    void isPrime_data();
    void isPrime();
    void sizes_data();
    void sizes();
    void namedMembersChangeTheObject();
    void shifts_data();
    void shifts();
    void refusedInputsGiveZero_data();
    void refusedInputsGiveZero();
    void powResultSizeIsLimited_data();
    void powResultSizeIsLimited();
};

void TestBigInt::readsText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("base");
    // Always decimal, whatever base the input is read in.
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("blanks, sign, blank between digits") << QByteArray("  -12 34") << 10 << QByteArray("-1234");
    // With base 0 the leading characters choose the base: 0x1F is 16 + 15 = 31, 017 is 8 + 7 = 15
    // and 0b101 is 4 + 1 = 5.
    QTest::newRow("base 0 hex prefix") << QByteArray("0x1F") << 0 << QByteArray("31");
    QTest::newRow("base 0 upper-case hex prefix") << QByteArray("0X1f") << 0 << QByteArray("31");
    QTest::newRow("base 0 octal") << QByteArray("017") << 0 << QByteArray("15");
    QTest::newRow("base 0 binary prefix") << QByteArray("0b101") << 0 << QByteArray("5");
    QTest::newRow("base 0 upper-case binary prefix") << QByteArray("0B101") << 0 << QByteArray("5");
    QTest::newRow("base 0 decimal") << QByteArray(" -90") << 0 << QByteArray("-90");
    // The leading 0 selects octal, where 8 is no digit. The whole text is then refused; the valid
    // start "01" does not count as 1.
    QTest::newRow("base 0 octal with digit 8") << QByteArray("018") << 0 << QByteArray("0");
    QTest::newRow("letter in base 10") << QByteArray("12a") << 10 << QByteArray("0");
    QTest::newRow("base 16 lower case") << QByteArray("ff") << 16 << QByteArray("255");
    QTest::newRow("base 16 upper case") << QByteArray("FF") << 16 << QByteArray("255");
    QTest::newRow("base 16 negative with blanks") << QByteArray(" -f f") << 16 << QByteArray("-255");
    // A prefix is recognised under base 0 only. With an explicit base 16 the x is just an invalid
    // digit.
    QTest::newRow("base 16 has no prefix") << QByteArray("0x1F") << 16 << QByteArray("0");
    // Either case of z stands for 35, so the value is 35 × 36 + 35 = 1295.
    QTest::newRow("base 36 letters alike") << QByteArray("zZ") << 36 << QByteArray("1295");
    QTest::newRow("digit not below the base") << QByteArray("8") << 8 << QByteArray("0");
    QTest::newRow("beyond 64 bits") << QByteArray("-123456789012345678901234567890") << 10
                                    << QByteArray("-123456789012345678901234567890");
    QTest::newRow("empty") << QByteArray("") << 10 << QByteArray("0");
    QTest::newRow("blanks only") << QByteArray("   ") << 10 << QByteArray("0");
    QTest::newRow("minus only") << QByteArray("-") << 10 << QByteArray("0");
    QTest::newRow("plus sign") << QByteArray("+5") << 10 << QByteArray("0");
    QTest::newRow("blank after minus") << QByteArray("- 5") << 10 << QByteArray("0");
    // The explicit length 4 keeps the NUL and the 3 behind it; without it the byte array would end
    // at "12". The literal is split because "\03" would be read as a single octal escape.
    QTest::newRow("embedded NUL") << QByteArray("12\0"
                                                "3",
                                                4)
                                  << 10 << QByteArray("0");
    // These bases are refused when reading. A negative base is meaningful to getString(), where it
    // selects upper-case letters, but not here.
    QTest::newRow("base 1") << QByteArray("0") << 1 << QByteArray("0");
    QTest::newRow("base 37") << QByteArray("a") << 37 << QByteArray("0");
    QTest::newRow("negative base") << QByteArray("11") << -10 << QByteArray("0");
}

// Every way of reading text ends at the same value; invalid text gives 0, not the value held before.
void TestBigInt::readsText()
{
    QFETCH(QByteArray, input);
    QFETCH(int, base);
    QFETCH(QByteArray, expected);
    // The conversion goes by length, so the row with an embedded NUL reaches BigInt with its four
    // characters.
    const std::string s = input.toStdString();

    QCOMPARE(text(BigInt(s, base)), expected);
    // Assignment from text and addition of text take no base argument, so they can be checked on
    // base 10 rows only.
    if (base == 10) {
        // Starting from 99 makes a value left over from before a failed read visible, because no
        // row expects 99.
        BigInt assigned(99);
        assigned = s;
        QCOMPARE(text(assigned), expected);
        // Invalid text counts as 0 in a sum: "12a" gives 99 + 0 = 99 on both sides.
        QCOMPARE(text(BigInt(99) + s), text(BigInt(expected.toStdString(), 10) + 99));
    }
    if (base == 16) {
        BigInt hex(99);
        hex.fromHex(s);
        QCOMPARE(text(hex), expected);
    }
}

void TestBigInt::charCountConstructor_data()
{
    QTest::addColumn<char>("digit");
    QTest::addColumn<uint>("count");
    QTest::addColumn<int>("base");
    QTest::addColumn<QByteArray>("expected");

    // The constructor reads the digit repeated count times as one number, so 'f' twice in base 16
    // is ff = 255. A count of 0 leaves no digits and gives 0.
    QTest::newRow("three sevens") << '7' << 3u << 10 << QByteArray("777");
    QTest::newRow("two f in base 16") << 'f' << 2u << 16 << QByteArray("255");
    QTest::newRow("ones in base 2") << '1' << 8u << 2 << QByteArray("255");
    QTest::newRow("no digit") << '7' << 0u << 10 << QByteArray("0");
    QTest::newRow("digit not below the base") << '9' << 2u << 8 << QByteArray("0");
}

void TestBigInt::charCountConstructor()
{
    QFETCH(char, digit);
    QFETCH(uint, count);
    QFETCH(int, base);
    QFETCH(QByteArray, expected);
    QCOMPARE(text(BigInt(digit, count, base)), expected);
}

void TestBigInt::bigPow10_data()
{
    QTest::addColumn<int>("exponent");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0") << 0 << QByteArray("1");
    QTest::newRow("3") << 3 << QByteArray("1000");
    // 10^40 lies beyond 128 bits, so the expected text is assembled from a 1 and forty zeros
    // instead of being computed.
    QTest::newRow("40") << 40 << QByteArray("1" + QByteArray(40, '0'));
}

void TestBigInt::bigPow10()
{
    QFETCH(int, exponent);
    QFETCH(QByteArray, expected);
    // The column is an int, so the cast narrows; exponents added to the table must stay within
    // unsigned short.
    QCOMPARE(text(BigInt::bigPow10(static_cast<unsigned short>(exponent))), expected);
}

void TestBigInt::divisionSigns_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("quotient");
    QTest::addColumn<qint64>("remainder");
    // -7 / 2 is -3.5 and becomes -3, leaving -7 - (-3 × 2) = -1. Rounding down would give -4 and 1
    // instead. The qint64 casts are needed because a table value must have exactly the type of its
    // column.
    QTest::newRow("-7 by 2") << qint64(-7) << qint64(2) << qint64(-3) << qint64(-1);
    QTest::newRow("7 by -2") << qint64(7) << qint64(-2) << qint64(-3) << qint64(1);
    QTest::newRow("-7 by -2") << qint64(-7) << qint64(-2) << qint64(3) << qint64(-1);
    QTest::newRow("7 by 2") << qint64(7) << qint64(2) << qint64(3) << qint64(1);
}

// Truncation toward zero and the dividend's sign, for every divisor form.
void TestBigInt::divisionSigns()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, quotient);
    QFETCH(qint64, remainder);
    const BigInt x(a);
    const BigInt y(b);

    QVERIFY(x / y == quotient);
    QVERIFY(x % y == remainder);
    QVERIFY(x / b == quotient);
    QVERIFY(x % b == remainder);
    QVERIFY(x / decimal(b) == quotient);
    QVERIFY(x % decimal(b) == remainder);
    QVERIFY(a / y == quotient);
    QVERIFY(a % y == remainder);
    // Text on the left still selects the BigInt operators, because y is a BigInt.
    QVERIFY(decimal(a) / y == quotient);
    QVERIFY(decimal(a) % y == remainder);
}

void TestBigInt::arithmeticOperandForms_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::newRow("5 and 8") << qint64(5) << qint64(8);
    QTest::newRow("-5 and 8") << qint64(-5) << qint64(8);
    QTest::newRow("8 and -5") << qint64(8) << qint64(-5);
    QTest::newRow("-8 and -5") << qint64(-8) << qint64(-5);
    QTest::newRow("0 and 3") << qint64(0) << qint64(3);
    QTest::newRow("large mixed") << qint64(123456789012345) << qint64(-987654321);
    // Here the difference is 2^64 - 1 and the product is about -2^126, which only the 128-bit
    // reference can hold.
    QTest::newRow("max and min") << qint64(LLONG_MAX) << qint64(LLONG_MIN);
    // The quotient is 2^63, one above the largest long long, so the same division in 64 bits would
    // overflow.
    QTest::newRow("min and -1") << qint64(LLONG_MIN) << qint64(-1);
    QTest::newRow("min and min") << qint64(LLONG_MIN) << qint64(LLONG_MIN);
    // The dividend is smaller in magnitude than the divisor: quotient 0, remainder 3. No row may
    // use 0 as b, since the reference division below is undefined for it; zero divisors have their
    // own table further down.
    QTest::newRow("3 and min") << qint64(3) << qint64(LLONG_MIN);
}

// Results beyond the long long range are reached too: the smallest long long as operand included.
void TestBigInt::arithmeticOperandForms()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    // The operands are widened before any arithmetic. Computing in qint64 first and widening the
    // result would overflow on the extreme rows.
    const __int128 wa = a;
    const __int128 wb = b;
    const BigInt x(a);
    const BigInt y(b);
    const std::string sa = decimal(a);
    const std::string sb = decimal(b);

    const QByteArray sum = text(wa + wb);
    QCOMPARE(text(x + y), sum);
    QCOMPARE(text(x + sb), sum);
    QCOMPARE(text(x + b), sum);
    QCOMPARE(text(a + y), sum);
    QCOMPARE(text(sa + y), sum);

    const QByteArray difference = text(wa - wb);
    QCOMPARE(text(x - y), difference);
    QCOMPARE(text(x - sb), difference);
    QCOMPARE(text(x - b), difference);
    QCOMPARE(text(a - y), difference);
    QCOMPARE(text(sa - y), difference);

    // Four forms instead of five: the product is not checked with text on the left, and the
    // operator list in tst_bigintexports.cpp has no such operator* either.
    const QByteArray product = text(wa * wb);
    QCOMPARE(text(x * y), product);
    QCOMPARE(text(x * sb), product);
    QCOMPARE(text(x * b), product);
    QCOMPARE(text(a * y), product);

    const QByteArray quotient = text(wa / wb);
    const QByteArray remainder = text(wa % wb);
    QCOMPARE(text(x / y), quotient);
    QCOMPARE(text(x / sb), quotient);
    QCOMPARE(text(x / b), quotient);
    QCOMPARE(text(a / y), quotient);
    QCOMPARE(text(sa / y), quotient);
    QCOMPARE(text(x % y), remainder);
    QCOMPARE(text(x % sb), remainder);
    QCOMPARE(text(x % b), remainder);
    QCOMPARE(text(a % y), remainder);
    QCOMPARE(text(sa % y), remainder);

    // Three operand forms per operation, in the same order of operations as the expected array
    // below. The loop relies on that grouping, so a new entry has to keep both arrays and the
    // count 15 in step.
    const std::function<void(BigInt&)> compound[] = {
        [&](BigInt& v) { v += y; }, [&](BigInt& v) { v += sb; }, [&](BigInt& v) { v += b; },
        [&](BigInt& v) { v -= y; }, [&](BigInt& v) { v -= sb; }, [&](BigInt& v) { v -= b; },
        [&](BigInt& v) { v *= y; }, [&](BigInt& v) { v *= sb; }, [&](BigInt& v) { v *= b; },
        [&](BigInt& v) { v /= y; }, [&](BigInt& v) { v /= sb; }, [&](BigInt& v) { v /= b; },
        [&](BigInt& v) { v %= y; }, [&](BigInt& v) { v %= sb; }, [&](BigInt& v) { v %= b; },
    };
    const QByteArray expected[] = {sum, difference, product, quotient, remainder};
    for (int i = 0; i < 15; ++i) {
        // A fresh value for each entry, as the compound operator overwrites it.
        BigInt v(a);
        compound[i](v);
        // Integer division maps the lambda to its operation: i = 7 is "*= text", and 7 / 3 = 2
        // selects the product.
        QCOMPARE(text(v), expected[i / 3]);
    }
}

void TestBigInt::bitwise_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::newRow("positive") << qint64(0b1100) << qint64(0b1010);
    // In two's complement -12 ends in ...11110100 and 10 is ...00001010. They share no set bit, so
    // & gives 0 while | and ^ both give -2.
    QTest::newRow("negative and positive") << qint64(-12) << qint64(10);
    QTest::newRow("both negative") << qint64(-12) << qint64(-10);
    QTest::newRow("zero") << qint64(0) << qint64(-1);
    QTest::newRow("extremes") << qint64(LLONG_MIN) << qint64(LLONG_MAX);
}

// Two's complement of infinite width agrees with the 64-bit results for 64-bit operands.
void TestBigInt::bitwise()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    const BigInt x(a);
    const BigInt y(b);

    QVERIFY((x & y) == (a & b));
    QVERIFY((x & b) == (a & b));
    QVERIFY((x ^ y) == (a ^ b));
    QVERIFY((x ^ b) == (a ^ b));
    QVERIFY((x | y) == (a | b));
    QVERIFY((x | b) == (a | b));
    QVERIFY(~x == ~a);
    // The operator is true for zero only, as with built-in integers.
    QCOMPARE(!x, a == 0);
    // Negation goes through 128 bits because -LLONG_MIN does not fit in 64.
    QCOMPARE(text(-x), text(-static_cast<__int128>(a)));

    BigInt v(a);
    QVERIFY((v &= y) == (a & b));
    // Each compound operator has changed v, so it is reset before the next one. Otherwise ^= would
    // undo itself: 12 ^ 10 = 6, then 6 ^ 10 = 12 again.
    v = a;
    QVERIFY((v &= b) == (a & b));
    v = a;
    QVERIFY((v ^= y) == (a ^ b));
    v = a;
    QVERIFY((v ^= b) == (a ^ b));
    v = a;
    QVERIFY((v |= y) == (a | b));
    v = a;
    QVERIFY((v |= b) == (a | b));
}

void TestBigInt::comparisons_data()
{
    // order: -1 when a < b, 0 when equal, 1 when a > b.
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("less") << QByteArray("-3") << QByteArray("2") << -1;
    QTest::newRow("equal") << QByteArray("7") << QByteArray("7") << 0;
    // The two values are 2^64 - 1 apart, so an order derived from a 64-bit subtraction would come
    // out wrong.
    QTest::newRow("greater") << QByteArray("9223372036854775807") << QByteArray("-9223372036854775808") << 1;
    QTest::newRow("2^64 against 2^64 - 1") << twoTo64 << QByteArray("18446744073709551615") << 1;
    // The low word of 2^64 is 0. A comparison that cut the value down to 64 bits would place it
    // below the largest long long.
    QTest::newRow("2^64 against the largest long long") << twoTo64 << QByteArray("9223372036854775807") << 1;
    QTest::newRow("-2^64 against the smallest long long") << "-" + twoTo64 << QByteArray("-9223372036854775808")
                                                          << -1;
    // One step outside the long long range on either side, where the BigInt needs a magnitude
    // above that of the operand it is compared with.
    QTest::newRow("one below the smallest long long") << QByteArray("-9223372036854775809")
                                                      << QByteArray("-9223372036854775808") << -1;
    QTest::newRow("one above the largest long long") << QByteArray("9223372036854775808")
                                                     << QByteArray("9223372036854775807") << 1;
    QTest::newRow("-2^64 equal") << "-" + twoTo64 << "-" + twoTo64 << 0;
    QTest::newRow("2^100 against -2^100") << QByteArray("1267650600228229401496703205376")
                                          << QByteArray("-1267650600228229401496703205376") << 1;
    // Same sign and same number of words, with a difference in the lowest bit alone. A comparison
    // through double would call these equal.
    QTest::newRow("2^100 against 2^100 + 1") << QByteArray("1267650600228229401496703205376")
                                             << QByteArray("1267650600228229401496703205377") << -1;
}

void TestBigInt::comparisons()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, order);
    const BigInt x(a.toStdString(), 10);
    const BigInt y(b.toStdString(), 10);
    const std::string sa = a.toStdString();
    const std::string sb = b.toStdString();
    // Exactly one of the three flags is true per row, so <= can be checked as "not greater" and >=
    // as "not less".
    const bool eq = order == 0;
    const bool lt = order < 0;
    const bool gt = order > 0;

    QCOMPARE(x == y, eq);
    QCOMPARE(x == sb, eq);
    QCOMPARE(sa == y, eq);
    QCOMPARE(x != y, !eq);
    QCOMPARE(x != sb, !eq);
    QCOMPARE(sa != y, !eq);
    QCOMPARE(x < y, lt);
    QCOMPARE(x < sb, lt);
    QCOMPARE(sa < y, lt);
    QCOMPARE(x <= y, !gt);
    QCOMPARE(x <= sb, !gt);
    QCOMPARE(sa <= y, !gt);
    QCOMPARE(x > y, gt);
    QCOMPARE(x > sb, gt);
    QCOMPARE(sa > y, gt);
    QCOMPARE(x >= y, !lt);
    QCOMPARE(x >= sb, !lt);
    QCOMPARE(sa >= y, !lt);

    // The long long operand form, where b is one.
    bool fits = false;
    // fits becomes false when b lies outside long long, as 18446744073709551615 does, and the row
    // then ends with the text forms. Only b has to fit; x may still be far larger, as in the rows
    // with 2^64.
    const long long lb = b.toLongLong(&fits);
    if (fits) {
        QCOMPARE(x == lb, eq);
        QCOMPARE(x != lb, !eq);
        QCOMPARE(x < lb, lt);
        QCOMPARE(x <= lb, !gt);
        QCOMPARE(x > lb, gt);
        QCOMPARE(x >= lb, !lt);
    }
}

void TestBigInt::incrementsAndCopies()
{
    // Starting at -1 takes the value up to zero and back below it, so the sign handling is covered
    // too.
    BigInt x(-1);
    // The prefix forms must return the object itself, not a copy, hence the comparison of
    // addresses.
    QCOMPARE(&++x, &x);
    QVERIFY(x == 0);
    QCOMPARE(&--x, &x);
    QVERIFY(x == -1);
    // The postfix forms return the old value while x has already moved on, which the next line
    // checks.
    QVERIFY(x++ == -1);
    QVERIFY(x == 0);
    QVERIFY(x-- == 0);
    QVERIFY(x == -1);

    // Copies are deep: changing one leaves the other.
    BigInt original(BigInt::bigPow10(30));
    const BigInt copy(original);
    BigInt assigned;
    assigned = original;
    // Had the copies shared storage with the original, the last digit of both would now read 1.
    // Both were taken before this line, one by construction and one by assignment.
    original += 1;
    QCOMPARE(text(copy), "1" + QByteArray(30, '0'));
    QCOMPARE(text(assigned), "1" + QByteArray(30, '0'));

    // A copy sized beforehand keeps the value and holds the storage asked for.
    const BigInt sized(BigInt(5), 256);
    QVERIFY(sized == 5);
    // sizeType() is expected to report the 32 bytes reserved, not the single 64-bit word that the
    // value 5 occupies.
    QCOMPARE(sized.sizeType(), 256 / 8);
}

void TestBigInt::getString_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("base");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("255 base 16") << qint64(255) << 16 << QByteArray("ff");
    // The sign of the base selects the letter case: 16 gives ff, -16 gives FF. Bases 0, 1 and -1
    // fall back to decimal.
    QTest::newRow("255 base -16") << qint64(255) << -16 << QByteArray("FF");
    QTest::newRow("255 base 0") << qint64(255) << 0 << QByteArray("255");
    QTest::newRow("255 base 1") << qint64(255) << 1 << QByteArray("255");
    QTest::newRow("255 base -1") << qint64(255) << -1 << QByteArray("255");
    QTest::newRow("-255 base 16") << qint64(-255) << 16 << QByteArray("-ff");
    QTest::newRow("5 base 2") << qint64(5) << 2 << QByteArray("101");
    QTest::newRow("0 base 2") << qint64(0) << 2 << QByteArray("0");
    QTest::newRow("35 base 36") << qint64(35) << 36 << QByteArray("z");
    QTest::newRow("35 base -36") << qint64(35) << -36 << QByteArray("Z");
    QTest::newRow("min base 10") << qint64(LLONG_MIN) << 10 << QByteArray("-9223372036854775808");
    // A refused base gives empty text, which differs from "0". A default QByteArray compares equal
    // to an empty one.
    QTest::newRow("base 37 refused") << qint64(255) << 37 << QByteArray();
    QTest::newRow("base -37 refused") << qint64(255) << -37 << QByteArray();
}

void TestBigInt::getString()
{
    QFETCH(qint64, value);
    QFETCH(int, base);
    QFETCH(QByteArray, expected);
    // Converted directly because text() would fix the base at 10.
    QCOMPARE(QByteArray::fromStdString(BigInt(value).getString(base)), expected);
}

void TestBigInt::powm_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("exponent");
    QTest::addColumn<qint64>("modulus");
    QTest::addColumn<qint64>("expected");
    // 4^13 = 67108864 = 135027 × 497 + 445. The same result is expected for modulus -497, so only
    // its magnitude matters.
    QTest::newRow("4^13 mod 497") << qint64(4) << qint64(13) << qint64(497) << qint64(445);
    // The result lies between 0 and the modulus: -4 + 7 = 3. This differs from %, which would keep
    // the sign and give -4.
    QTest::newRow("negative base") << qint64(-4) << qint64(1) << qint64(7) << qint64(3);
    QTest::newRow("negative modulus") << qint64(4) << qint64(13) << qint64(-497) << qint64(445);
    // A negative exponent uses the modular inverse. 3 × 5 = 15 leaves 1 modulo 7, so 3^-1 is 5,
    // and 3^-2 in the next row is 25 mod 7 = 4.
    QTest::newRow("inverse") << qint64(3) << qint64(-1) << qint64(7) << qint64(5);
    QTest::newRow("negative exponent") << qint64(3) << qint64(-2) << qint64(7) << qint64(4);
    QTest::newRow("exponent 0") << qint64(12) << qint64(0) << qint64(7) << qint64(1);
    // (-24880)^3 is -15401078272000; adding the modulus once gives the expected value.
    QTest::newRow("55-bit modulus") << qint64(-24880) << qint64(3) << qint64(36028796347871053)
                                    << qint64(36013395269599053);
}

void TestBigInt::powm()
{
    QFETCH(qint64, base);
    QFETCH(qint64, exponent);
    QFETCH(qint64, modulus);
    QFETCH(qint64, expected);

    BigInt x(base);
    // The member form takes the object as base and stores the result in it, while the static form
    // below receives the base as its first argument.
    QCOMPARE(&x.powm(BigInt(exponent), BigInt(modulus)), &x);
    // The qint64 selects the __int128 overload of text(), so the expected side does not pass
    // through BigInt.
    QCOMPARE(text(x), text(expected));
    QCOMPARE(text(BigInt::powm(BigInt(base), BigInt(exponent), BigInt(modulus))), text(expected));
}

void TestBigInt::isPrime_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("loose");
    QTest::addColumn<bool>("strict");
    QTest::newRow("97") << QByteArray("97") << true << true;
    QTest::newRow("1") << QByteArray("1") << false << false;
    // 561 = 3 × 11 × 17 satisfies Fermat's test for bases that share no factor with it, so a plain
    // Fermat test could accept it.
    QTest::newRow("Carmichael 561") << QByteArray("561") << false << false;
    // 2^127 - 1 passes the rounds but is not proven by them.
    QTest::newRow("Mersenne 127") << QByteArray("170141183460469231731687303715884105727") << true << false;
    // Divisible by 3, as 2^n + 1 is for odd n.
    QTest::newRow("2^127 + 1") << QByteArray("170141183460469231731687303715884105729") << false << false;
}

void TestBigInt::isPrime()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, loose);
    QFETCH(bool, strict);
    const BigInt x(value.toStdString(), 10);
    QCOMPARE(x.isPrime(false), loose);
    QCOMPARE(x.isPrime(true), strict);
}

void TestBigInt::sizes_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("sizeBits");
    QTest::addColumn<int>("longBits");
    QTest::addColumn<int>("longBytes");
    // sizeBits counts whole 64-bit words in use, none for 0. longBits counts the digits of the
    // binary form, at least 1, and adds one for a minus sign: 5 is 101, so -5 needs 4.
    QTest::newRow("0") << QByteArray("0") << 0 << 1 << 1;
    QTest::newRow("1") << QByteArray("1") << 64 << 1 << 1;
    QTest::newRow("-5") << QByteArray("-5") << 64 << 4 << 1;
    QTest::newRow("255") << QByteArray("255") << 64 << 8 << 1;
    QTest::newRow("256") << QByteArray("256") << 64 << 9 << 2;
    QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << 64 << 64 << 8;
    // One bit more than the row above, which adds a whole word to sizeBits (64 to 128) but one
    // byte to longBytes, as 65 bits round up to 9 bytes.
    QTest::newRow("2^64") << twoTo64 << 128 << 65 << 9;
    QTest::newRow("-2^64") << "-" + twoTo64 << 128 << 66 << 9;
}

void TestBigInt::sizes()
{
    QFETCH(QByteArray, value);
    QFETCH(int, sizeBits);
    QFETCH(int, longBits);
    QFETCH(int, longBytes);
    const BigInt x(value.toStdString(), 10);
    QCOMPARE(x.sizeBits(), sizeBits);
    QCOMPARE(x.sizeBytes(), sizeBits / 8);
    QCOMPARE(x.longBits(), longBits);
    QCOMPARE(x.longBytes(), longBytes);
}

void TestBigInt::namedMembersChangeTheObject()
{
    BigInt x;
    QCOMPARE(&x.gcd(BigInt(-12), BigInt(18)), &x);
    // The divisor is positive although one argument was negative. The following call has to
    // replace this 6 with 0.
    QVERIFY(x == 6);
    x.gcd(BigInt(0), BigInt(0));
    QVERIFY(x == 0);

    BigInt two(2);
    QCOMPARE(&two.pow(100), &two);
    QCOMPARE(text(two), QByteArray("1267650600228229401496703205376"));
    BigInt minusThree(-3);
    QVERIFY(minusThree.pow(3) == -27);
    // The base is now -27, the result of the previous call, as pow() works on the object itself.
    QVERIFY(minusThree.pow(0) == 1);

    BigInt five(5);
    // Despite its name the member flips the sign, so a second call leads back to 5.
    QCOMPARE(&five.toNegative(), &five);
    QVERIFY(five == -5);
    QVERIFY(five.toNegative() == 5);
}

void TestBigInt::shifts_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("3 << 1") << QByteArray("3") << true << 1 << QByteArray("6");
    QTest::newRow("1 << 63") << QByteArray("1") << true << 63 << QByteArray("9223372036854775808");
    // The value is 2^63 + 1. Doubled it would be 2^64 + 2, but the result keeps the word count of
    // the operand, so the carry is dropped and 2 remains. In the next row the value already has
    // two words and nothing is lost.
    QTest::newRow("top bit leaves the word") << QByteArray("9223372036854775809") << true << 1 << QByteArray("2");
    QTest::newRow("two words stay two") << twoTo64 << true << 1 << QByteArray("36893488147419103232");
    // For these one-word values the count works modulo 64: 65 shifts by 1 and 64 leaves the value
    // alone.
    QTest::newRow("count 65 is 1") << QByteArray("3") << true << 65 << QByteArray("6");
    QTest::newRow("count 64 is 0") << QByteArray("3") << true << 64 << QByteArray("3");
    QTest::newRow("magnitude of a negative") << QByteArray("-3") << true << 1 << QByteArray("-6");
    QTest::newRow("255 >> 4") << QByteArray("255") << false << 4 << QByteArray("15");
    // The only set bit crosses from the high word into the low one.
    QTest::newRow("2^64 >> 1") << twoTo64 << false << 1 << QByteArray("9223372036854775808");
    // The magnitude is shifted and the sign kept: 7 >> 1 = 3 gives -3. An arithmetic shift of a
    // built-in integer would give -4.
    QTest::newRow("-7 >> 1") << QByteArray("-7") << false << 1 << QByteArray("-3");
    QTest::newRow("0 << 5") << QByteArray("0") << true << 5 << QByteArray("0");
}

void TestBigInt::shifts()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, left);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    const BigInt x(value.toStdString(), 10);

    QCOMPARE(text(left ? x << count : x >> count), expected);
    // Works on a copy, so x keeps the starting value used for the free operators above.
    BigInt inPlace(x);
    BigInt& result = left ? (inPlace <<= count) : (inPlace >>= count);
    QCOMPARE(&result, &inPlace);
    QCOMPARE(text(inPlace), expected);
}

void TestBigInt::refusedInputsGiveZero_data()
{
    // Each row carries its operation as a callable, because the rows differ in operator and
    // operand types. It is executed in the test slot, not while the table is being filled.
    QTest::addColumn<BigIntProducer>("operation");
    // The lambdas must capture these locals by value: this function has returned by the time the
    // rows run, so references would dangle.
    const BigInt x(7);
    const BigInt zero;
    QTest::newRow("BigInt / BigInt 0") << BigIntProducer([=] { return x / zero; });
    QTest::newRow("BigInt % BigInt 0") << BigIntProducer([=] { return x % zero; });
    QTest::newRow("BigInt / long long 0") << BigIntProducer([=] { return x / 0LL; });
    QTest::newRow("BigInt % long long 0") << BigIntProducer([=] { return x % 0LL; });
    QTest::newRow("BigInt / text 0") << BigIntProducer([=] { return x / std::string("0"); });
    // Text that cannot be read counts as 0, which makes it a zero divisor.
    QTest::newRow("BigInt % invalid text") << BigIntProducer([=] { return x % std::string("zero"); });
    QTest::newRow("long long / BigInt 0") << BigIntProducer([=] { return 7LL / zero; });
    QTest::newRow("text % BigInt 0") << BigIntProducer([=] { return std::string("7") % zero; });
    // The lambda returns a copy of v, although /= yields a reference to the local.
    QTest::newRow("/= 0") << BigIntProducer([=] {
        BigInt v(x);
        return v /= 0LL;
    });
    QTest::newRow("%= BigInt 0") << BigIntProducer([=] {
        BigInt v(x);
        return v %= zero;
    });
    QTest::newRow("powm modulus 0") << BigIntProducer([=] { return BigInt::powm(x, BigInt(3), zero); });
    // 2 has no inverse modulo 4, since they share the factor 2. Likewise 0 has none modulo 7 in
    // the next row.
    QTest::newRow("powm without inverse") << BigIntProducer([=] { return BigInt::powm(BigInt(2), BigInt(-1), 4); });
    QTest::newRow("powm of 0 with negative exponent") << BigIntProducer([=] {
        BigInt v;
        return v.powm(BigInt(-3), BigInt(7));
    });
    QTest::newRow("powm negative exponent modulus 1")
        << BigIntProducer([=] { return BigInt::powm(x, BigInt(-1), BigInt(1)); });
}

// GMP would end the process on these; here they are refused and give 0.
void TestBigInt::refusedInputsGiveZero()
{
    QFETCH(BigIntProducer, operation);
    QCOMPARE(text(operation()), QByteArray("0"));
}

void TestBigInt::powResultSizeIsLimited_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<quint64>("exponent");
    // The value as decimal text, or empty where only the size is checked.
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("sizeBits");
    const quint64 limit = BigInt::maxPowBits;
    // 2^n has n + 1 bits, so this is the largest power of two still allowed. The expected text
    // stays empty because its decimal form would run to millions of digits.
    QTest::newRow("2^(limit - 1) has exactly limit bits") << qint64(2) << limit - 1 << QByteArray() << int(limit);
    QTest::newRow("-2^(limit - 1) has exactly limit bits") << qint64(-2) << limit - 1 << QByteArray() << int(limit);
    // One bit over the limit. The row after it has an exponent below the limit and still goes
    // over, so looking at the exponent alone would not be enough.
    QTest::newRow("2^limit is refused") << qint64(2) << limit << QByteArray("0") << 0;
    // 3^e has floor(e × 1.58496...) + 1 bits: 70.9 million here.
    QTest::newRow("3^(2 limit / 3) is refused") << qint64(3) << limit * 2 / 3 << QByteArray("0") << 0;
    // The low 32 bits of this exponent are zero; cut down to 32 bits it would turn into 2^0 = 1.
    QTest::newRow("2^(2^32) is refused") << qint64(2) << (quint64(1) << 32) << QByteArray("0") << 0;
    QTest::newRow("2^(2^63) is refused") << qint64(2) << (quint64(1) << 63) << QByteArray("0") << 0;
    // The largest exponent: a bit count computed as exponent + 1 would wrap round to 0 and seem to
    // fit.
    QTest::newRow("2^(2^64 - 1) is refused") << qint64(2) << ~quint64(0) << QByteArray("0") << 0;
    // Powers of 1, -1 and 0 do not grow, so they are not refused however large the exponent is.
    // For -1 the parity of the exponent decides the sign.
    QTest::newRow("1^(2^63) is 1") << qint64(1) << (quint64(1) << 63) << QByteArray("1") << 64;
    QTest::newRow("-1^(2^63) is 1") << qint64(-1) << (quint64(1) << 63) << QByteArray("1") << 64;
    QTest::newRow("-1^(2^63 + 1) is -1") << qint64(-1) << (quint64(1) << 63) + 1 << QByteArray("-1") << 64;
    QTest::newRow("0^(2^63) is 0") << qint64(0) << (quint64(1) << 63) << QByteArray("0") << 0;
    QTest::newRow("0^0 is 1") << qint64(0) << quint64(0) << QByteArray("1") << 64;
    // 10^20 takes 67 bits and therefore two words.
    QTest::newRow("10^20") << qint64(10) << quint64(20) << QByteArray("100000000000000000000") << 128;
}

// GMP ends the process when a power outgrows what it can hold, and sizeBits() would overflow long
// before that: a power whose result exceeds the documented limit is refused and gives 0.
void TestBigInt::powResultSizeIsLimited()
{
    QFETCH(qint64, base);
    QFETCH(quint64, exponent);
    QFETCH(QByteArray, expected);
    QFETCH(int, sizeBits);
    BigInt x(base);
    QCOMPARE(&x.pow(exponent), &x);
    QCOMPARE(x.sizeBits(), sizeBits);
    // For the huge results only the sign is checked besides the size: negative when the base is
    // negative and the exponent odd.
    if (!expected.isEmpty())
        QCOMPARE(text(x), expected);
    else
        QCOMPARE(x < 0, base < 0 && exponent % 2 == 1);
}

// Generates a main() without an application object. The moc output is included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestBigInt)
#include "tst_bigint.moc"
