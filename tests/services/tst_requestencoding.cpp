/*
 * Checks two reversible text encodings, RequestEncoding and RequestScrambler, against fixed tables
 * and by turning their output back into the text. The helper decode undoes the first with a
 * private exponent, while the second is undone by its own unscrambleText. The tables
 * encodingCases, formatCases and unscrambleCases feed the data-driven tests and are walked again
 * by independentOfTheLocale under a Russian locale, so a new row is tested in both places. Further
 * tests cover constants that make an object invalid and the settings compiled into the build.
 */
#include "bigint.h"
#include "buildsettings.h"
#include "requestencoding.h"
#include "requestscrambler.h"

#include <QLocale>
#include <QSet>
#include <QtTest>

#include <clocale>
#include <cstdio>

namespace {

// Test-only settings; the real ones belong to the build's configuration.
// The modulus is 134217773 * 268435361 (55 bits); the private exponent inverts 3 modulo
// 134217772 * 268435360 and decodes what the public exponent 3 encodes.
constexpr qint64 testModulus = 36028796347871053;
// Equals (2 * 134217772 * 268435360 + 1) / 3, so it must be recomputed whenever the modulus or the
// public exponent 3 changes.
constexpr qint64 testPrivateExponent = 24019197296811947;

// 20 bytes, or 21 with the padding blank. In blocks of 2 the blank is left alone in the eleventh
// block, which encodes as 32^3 = 32768.
const QByteArray updaterRequest = "[\"getupdate\",\"kelm\"]";

// The text gets one blank appended and is cut into blocks, with the first byte of a block lowest.
// Exponent 1 leaves the block values visible: "abc" in blocks of 2 gives 97 + 98 * 256 = 25185 and
// 99 + 32 * 256 = 8291. Bytes count as signed, so D0 9F is -48 - 97 * 256 = -24880, which shows up
// as the modulus minus 24880.
struct EncodingCase
{
    const char* name;
    QByteArray text;
    // The rows with 0 and 9 expect an empty result; 8 bytes already fill a 64-bit block value.
    // Eight bytes of 80 hex sum to less than a signed 64-bit integer holds, so the value wraps to
    // 9187201950435737472 before it is reduced by the modulus.
    int blockLength;
    qint64 exponent;
    QByteArray expected;
};

// Expected lines computed independently (Python's arbitrary-precision integers).
const EncodingCase encodingCases[] = {
    {"abc, block values", "abc", 2, 1, "25185 8291"},
    {"abc", "abc", 2, 3, "15974448206625 569928986171"},
    {"Cyrillic letter, negative block value", "\xD0\x9F", 2, 1, "36028796347846173 32"},
    {"Cyrillic letter", "\xD0\x9F", 2, 3, "36013395269599053 32768"},
    {"Cyrillic word", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 2, 3,
     "36013395269599053 35993460360927678 36022485235679053 36020777132506957 36021665242890061 35995088690388926 "
     "32768"},
    {"empty text is a lone blank", "", 2, 3, "32768"},
    {"updater request, 21 bytes in 11 blocks", updaterRequest, 2, 3,
     "680311059875 17492983049079 27184016474432 16998381744128 26444947540257 682634260125 669462604992 "
     "17501070731347 21980236097728 13552769463688 32768"},
    {"block length 1", "ab", 1, 3, "912673 941192 32768"},
    {"block length 3, shorter last block", "abcd", 3, 1, "6513249 8292"},
    {"block length 8", "abcdefg", 8, 3, "29742331458601467"},
    {"eight high bytes wrap as a 64-bit sum", QByteArray(8, '\x80'), 8, 1, "35887678076490010 32"},
    {"block length 0", "abc", 0, 3, ""},
    {"block length 9", "abc", 9, 3, ""},
};

struct FormatCase
{
    const char* name;
    double offset;
    double divisor;
    double multiplier;
    // A text containing a zero byte needs an explicit length, since a QByteArray made from a plain
    // literal ends at the first zero.
    QByteArray text;
    QByteArray expected;
};

// With a draw bound of 0 the factor is offset / divisor, so the output is known.
const FormatCase formatCases[] = {
    {"factor 12.34", 1234, 100, 10, QByteArray("\xFF\x00\x01", 3), "3146.7 0 12.34 123.4"},
    {"empty text is the factor alone", 1234, 100, 10, "", "123.4"},
    {"six significant digits", 1234567, 10, 1, "\x01\x0A", "123457 1.23457e+06 123457"},
    {"small numbers", 1, 100000, 1, QByteArray("\x01\x0A\x00", 3), "1e-05 0.0001 0 1e-05"},
    {"large exponent", 10000000, 1, 1, "\x01", "1e+07 1e+07"},
    {"half", 1, 2, 3, "\xFF", "127.5 1.5"},
    {"exact halves round to even", 1241925, 100, 4, "\x01\x02", "12419.2 24838.5 49677"},
};

// Reading divides each number by the factor, which is the last number divided by multiplier. In
// "194.9 195.1 10" with multiplier 5 the factor is 2, so 97.45 and 97.55 round to 97 and 98, "ab".
struct UnscrambleCase
{
    const char* name;
    double multiplier;
    QByteArray text;
    // An unusable last number (missing, zero, negative, infinite or not a number) makes the whole
    // result empty. An unusable earlier piece costs just its own byte, which becomes 0. A piece is
    // read up to its first foreign character: "3146,7" counts as 3146, whose low 8 bits are 74,
    // "J".
    QByteArray expected;
};

const UnscrambleCase unscrambleCases[] = {
    {"factor 12.34", 10, "3146.7 0 12.34 123.4", QByteArray("\xFF\x00\x01", 3)},
    {"one number without blanks", 10, "123.4", ""},
    {"empty", 10, "", ""},
    {"last number 0", 1, "97 98 0", ""},
    {"last number negative", 1, "97 98 -1", ""},
    {"last piece empty", 1, "97 98 ", ""},
    {"last number infinite", 1, "97 inf", ""},
    {"last number not a number", 1, "97 nan", ""},
    {"two blanks give an empty piece", 1, "97 98  1", QByteArray("ab\0", 3)},
    {"leading blank", 1, " 1", QByteArray("\0", 1)},
    {"unreadable and partly readable pieces", 1, "x 98z 1", QByteArray("\0b", 2)},
    {"rounded to the nearest", 5, "194.9 195.1 10", "ab"},
    {"white space around the last number", 5, "194 196 \t10\r\n", "ab"},
    {"plus sign", 5, "+194 10", "a"},
    {"low 8 bits", 1, "353 1", "a"},
    {"low 8 bits of a negative", 1, "-2 1", "\xFF"},
    {"far beyond any integer", 1, "1e300 -1e300 1e-300 nan inf 1", QByteArray(5, '\0')},
    {"a comma is no decimal point", 10, "3146,7 10", "J"},
};

// Expects numbers separated by single blanks, and the same blockLength that was used to encode.
QByteArray decode(const QByteArray& encoded, int blockLength)
{
    const BigInt modulus(testModulus);
    const BigInt privateExponent(testPrivateExponent);
    QByteArray padded;
    for (const QByteArray& number : encoded.split(' ')) {
        const BigInt residue = BigInt::powm(BigInt(number.toStdString(), 10), privateExponent, modulus);
        // Residues in the upper half stand for negative block values: 36028796347846173 minus the
        // modulus is -24880 again. This is unambiguous as long as block values stay below half the
        // modulus in size.
        long long value = std::stoll((residue > testModulus / 2 ? residue - modulus : residue).getString(10));
        for (int k = 0; k < blockLength; ++k) {
            // Gives the lowest byte as a signed digit from -128 to 127, also for a negative value,
            // where C++'s % gives a negative remainder. -24880 yields -48.
            const long long digit = ((value % 256) + 256 + 128) % 256 - 128;
            padded += static_cast<char>(digit);
            // Taking the digit off first makes the division exact: (-24880 + 48) / 256 = -97, the
            // next byte. Plain division would carry wrongly after a negative digit.
            value = (value - digit) / 256;
        }
    }
    // The last block may be shorter: the padding blank marks the end.
    padded.truncate(padded.lastIndexOf(' '));
    return padded;
}

QByteArray allBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Sets the process's C and Qt locales for its lifetime and restores the previous ones.
class LocaleScope
{
public:
    // Members are initialised in declaration order, so both previous locales are saved before
    // setlocale changes the C one. Moving active to the front of the fields would break the
    // restoring.
    explicit LocaleScope(const char* name)
        : previousC(std::setlocale(LC_ALL, nullptr)), previousQt(QLocale()), active(std::setlocale(LC_ALL, name))
    {
        // setlocale returns null for a locale that isn't installed; Qt's default then stays as it
        // was. QLocale gets the name without its encoding, "ru_RU" from "ru_RU.UTF-8".
        if (active)
            QLocale::setDefault(QLocale(QString::fromLatin1(name).section('.', 0, 0)));
    }
    ~LocaleScope()
    {
        std::setlocale(LC_ALL, previousC.constData());
        QLocale::setDefault(previousQt);
    }
    bool isActive() const { return active; }

private:
    // A copy of the name, because a later setlocale call may overwrite the string it returned.
    QByteArray previousC;
    QLocale previousQt;
    bool active;
};

} // namespace

class TestRequestEncoding : public QObject
{
    Q_OBJECT

private slots:
    void encodeRequest_data();
    void encodeRequest();
    void encodingRoundTrip_data();
    void encodingRoundTrip();
    void invalidEncodingEncodesNothing();
    void settingsFromTheBuild();
    void scrambleFormat_data();
    void scrambleFormat();
    void unscramble_data();
    void unscramble();
    void scrambleRoundTripWithRandomFactors();
    void invalidScramblerConstants_data();
    void invalidScramblerConstants();
    void independentOfTheLocale();
};

void TestRequestEncoding::encodeRequest_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("blockLength");
    QTest::addColumn<qint64>("exponent");
    QTest::addColumn<QByteArray>("expected");
    for (const EncodingCase& c : encodingCases)
        QTest::newRow(c.name) << c.text << c.blockLength << c.exponent << c.expected;
}

void TestRequestEncoding::encodeRequest()
{
    QFETCH(QByteArray, text);
    QFETCH(int, blockLength);
    QFETCH(qint64, exponent);
    QFETCH(QByteArray, expected);
    QCOMPARE(RequestEncoding(testModulus, exponent).encodeRequest(text, blockLength), expected);
}

void TestRequestEncoding::encodingRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("blockLength");
    QTest::newRow("updater request") << updaterRequest << 2;
    QTest::newRow("every byte, block 1") << allBytes() << 1;
    QTest::newRow("every byte, block 2") << allBytes() << 2;
    QTest::newRow("every byte, block 3") << allBytes() << 3;
    // Blocks of 6 signed bytes stay far below half of the 55-bit modulus. Blocks of 7 can exceed
    // it, and decode could then no longer tell negative values from positive ones.
    QTest::newRow("every byte, block 6") << allBytes() << 6;
    QTest::newRow("Cyrillic") << QStringLiteral("Обновление «Пейджмур»").toUtf8() << 2;
    QTest::newRow("empty") << QByteArray() << 2;
}

// What the service does with the private exponent gives the text back.
void TestRequestEncoding::encodingRoundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(int, blockLength);
    const QByteArray encoded = RequestEncoding(testModulus, 3).encodeRequest(text, blockLength);
    // One number per block, rounded up, with the padding blank counted: 20 bytes in blocks of 2
    // give (20 + 1 + 1) / 2 = 11, and an empty text still gives 1.
    QCOMPARE(encoded.count(' ') + 1, (text.size() + 1 + blockLength - 1) / blockLength);
    QCOMPARE(decode(encoded, blockLength), text);
}

void TestRequestEncoding::invalidEncodingEncodesNothing()
{
    const RequestEncoding noModulus(0, 3);
    QVERIFY(!noModulus.isValid());
    QVERIFY(noModulus.encodeRequest("abc", 2).isEmpty());
    QVERIFY(!RequestEncoding(-testModulus, 3).isValid());
    QVERIFY(RequestEncoding(testModulus, 3).isValid());
}

// Whatever this build configured: empty settings give encoders that refuse to work, set ones give
// encoders that agree with the settings.
void TestRequestEncoding::settingsFromTheBuild()
{
    const QByteArray modulus = QByteArray(PAGEMOOR_REQUEST_MODULUS).trimmed();
    const RequestEncoding encoding = RequestEncoding::fromBuildSettings();
    if (modulus.isEmpty()) {
        QVERIFY(!encoding.isValid());
    } else {
        const RequestEncoding configured(modulus.toLongLong(), QByteArray(PAGEMOOR_REQUEST_EXPONENT).toLongLong());
        QCOMPARE(encoding.encodeRequest(updaterRequest, 2), configured.encodeRequest(updaterRequest, 2));
    }

    const RequestScrambler scrambler = RequestScrambler::fromBuildSettings();
    if (QByteArray(PAGEMOOR_SCRAMBLE_MULTIPLIER).trimmed().isEmpty()) {
        QVERIFY(!scrambler.isValid());
        QVERIFY(scrambler.scrambleText("abc").isEmpty());
    } else {
        // The factor may be drawn at random, so no fixed output can be expected; the round trip
        // has to hold for whichever factor is drawn.
        QCOMPARE(scrambler.unscrambleText(scrambler.scrambleText(updaterRequest)), updaterRequest);
    }
}

void TestRequestEncoding::scrambleFormat_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    for (const FormatCase& c : formatCases)
        QTest::newRow(c.name) << c.offset << c.divisor << c.multiplier << c.text << c.expected;
}

void TestRequestEncoding::scrambleFormat()
{
    QFETCH(double, offset);
    QFETCH(double, divisor);
    QFETCH(double, multiplier);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const RequestScrambler scrambler(multiplier, 0, offset, divisor);
    QCOMPARE(scrambler.scrambleText(text), expected);
    // The reverse direction also shows that six significant digits are enough to get the bytes
    // back: 1.23457e+06 / 123457 still rounds to 10.
    QCOMPARE(scrambler.unscrambleText(expected), text);
}

void TestRequestEncoding::unscramble_data()
{
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    for (const UnscrambleCase& c : unscrambleCases)
        QTest::newRow(c.name) << c.multiplier << c.text << c.expected;
}

void TestRequestEncoding::unscramble()
{
    QFETCH(double, multiplier);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    // The factor comes from the text and the multiplier, so the other three constants are the same
    // for each row.
    QCOMPARE(RequestScrambler(multiplier, 0, 1, 1).unscrambleText(text), expected);
}

void TestRequestEncoding::scrambleRoundTripWithRandomFactors()
{
    const double multiplier = 7.25;
    const int bound = 1000;
    const double offset = 50;
    const double divisor = 100;
    const RequestScrambler scrambler(multiplier, bound, offset, divisor);
    QVERIFY(scrambler.isValid());

    const QByteArray request = RequestEncoding(testModulus, 3).encodeRequest(updaterRequest, 2);
    const QByteArray texts[] = {allBytes(), QStringLiteral("<SERVER host=\"ftp://пример\"/>").toUtf8(), request};
    QSet<QByteArray> factors;
    for (int i = 0; i < 200; ++i) {
        for (const QByteArray& text : texts) {
            const QByteArray scrambled = scrambler.scrambleText(text);
            QCOMPARE(scrambler.unscrambleText(scrambled), text);
            const QByteArray last = scrambled.mid(scrambled.lastIndexOf(' ') + 1);
            const double factor = last.toDouble() / multiplier;
            // Bounds the factor between 50 / 100 = 0.5 and (3 * 1000 + 50) / 100 = 30.5. The small
            // margins allow for the last number having been rounded to six digits.
            QVERIFY2(factor >= offset / divisor * 0.99999 && factor <= (3 * bound + offset) / divisor * 1.00001,
                     last.constData());
            factors.insert(last);
        }
    }
    // Every call draws a new factor.
    QVERIFY(factors.size() > 100);
}

void TestRequestEncoding::invalidScramblerConstants_data()
{
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<int>("bound");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("divisor");
    // Each row spoils one constant and keeps the others usable, so a failure points at the check
    // for that constant.
    QTest::newRow("multiplier 0") << 0.0 << 10 << 1.0 << 1.0;
    QTest::newRow("negative bound") << 1.0 << -1 << 1.0 << 1.0;
    QTest::newRow("offset 0 allows a zero factor") << 1.0 << 10 << 0.0 << 1.0;
    QTest::newRow("divisor 0") << 1.0 << 10 << 1.0 << 0.0;
    QTest::newRow("infinite multiplier") << qInf() << 10 << 1.0 << 1.0;
}

void TestRequestEncoding::invalidScramblerConstants()
{
    QFETCH(double, multiplier);
    QFETCH(int, bound);
    QFETCH(double, offset);
    QFETCH(double, divisor);
    const RequestScrambler scrambler(multiplier, bound, offset, divisor);
    QVERIFY(!scrambler.isValid());
    QVERIFY(scrambler.scrambleText("abc").isEmpty());
}

// A Russian locale writes "3146,7" through C's formatting and reads "3146,7" as 3146.7; the
// exchange with the service must not change with it.
void TestRequestEncoding::independentOfTheLocale()
{
    // Must live until the last comparison; its destructor also restores the locales when a failed
    // check or the skip returns early.
    const LocaleScope russian("ru_RU.UTF-8");
    if (!russian.isActive())
        QSKIP("The locale ru_RU.UTF-8 is not installed");
    char probe[32];
    // Proves that C formatting really writes a comma now. Otherwise the checks below could pass
    // without testing anything.
    std::snprintf(probe, sizeof probe, "%g", 3146.7);
    QCOMPARE(QByteArray(probe), QByteArray("3146,7"));
    QCOMPARE(QLocale().decimalPoint(), QLatin1Char(','));

    for (const EncodingCase& c : encodingCases)
        QCOMPARE(RequestEncoding(testModulus, c.exponent).encodeRequest(c.text, c.blockLength), c.expected);
    for (const FormatCase& c : formatCases) {
        const RequestScrambler scrambler(c.multiplier, 0, c.offset, c.divisor);
        QCOMPARE(scrambler.scrambleText(c.text), c.expected);
        QCOMPARE(scrambler.unscrambleText(c.expected), c.text);
    }
    for (const UnscrambleCase& c : unscrambleCases)
        QCOMPARE(RequestScrambler(c.multiplier, 0, 1, 1).unscrambleText(c.text), c.expected);

    // A non-zero bound brings in drawn factors, so fractions beyond those in the tables are
    // written and read under the comma locale too.
    const RequestScrambler scrambler(7.25, 1000, 50, 100);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(scrambler.unscrambleText(scrambler.scrambleText(allBytes())), allBytes());
}

QTEST_APPLESS_MAIN(TestRequestEncoding)
#include "tst_requestencoding.moc"
