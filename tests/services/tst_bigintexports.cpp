/*
 * Guards the set of BigInt symbols that the built executable offers to code loaded beside it. The
 * nm tool lists the dynamic symbols once, the names of its code symbols go into a set, and each
 * expected signature is then looked up as a row of its own. Matching is by exact text, so a
 * changed parameter type or a lost const counts as a missing symbol. Return types of these
 * functions are not part of the printed names and go unchecked, as do additional symbols.
 */
#include <QProcess>
#include <QSet>
#include <QtTest>

namespace {

// Every member and free operator of BigInt that outside callers link against, as nm prints them
// demangled (std::string written short).
const char* const exportedMembers[] = {
    "BigInt::BigInt()",
    "BigInt::BigInt(BigInt const&, int)",
    "BigInt::BigInt(char, unsigned int, int)",
    "BigInt::BigInt(long long)",
    "BigInt::BigInt(std::string const&, int)",
    "BigInt::bigPow10(unsigned short)",
    "BigInt::fromHex(std::string const&)",
    "BigInt::gcd(BigInt const&, BigInt const&)",
    "BigInt::getString[abi:cxx11](int) const",
    "BigInt::isPrime(bool) const",
    "BigInt::longBits() const",
    "BigInt::longBytes() const",
    "BigInt::operator!() const",
    "BigInt::operator%=(BigInt const&)",
    "BigInt::operator%=(long long)",
    "BigInt::operator%=(std::string const&)",
    "BigInt::operator&=(BigInt const&)",
    "BigInt::operator&=(long long)",
    "BigInt::operator*=(BigInt const&)",
    "BigInt::operator*=(long long)",
    "BigInt::operator*=(std::string const&)",
    "BigInt::operator++()",
    "BigInt::operator++(int)",
    "BigInt::operator+=(BigInt const&)",
    "BigInt::operator+=(long long)",
    "BigInt::operator+=(std::string const&)",
    "BigInt::operator-() const",
    "BigInt::operator--()",
    "BigInt::operator--(int)",
    "BigInt::operator-=(BigInt const&)",
    "BigInt::operator-=(long long)",
    "BigInt::operator-=(std::string const&)",
    "BigInt::operator/=(BigInt const&)",
    "BigInt::operator/=(long long)",
    "BigInt::operator/=(std::string const&)",
    "BigInt::operator<<=(int)",
    "BigInt::operator=(BigInt const&)",
    "BigInt::operator=(long long)",
    "BigInt::operator=(std::string const&)",
    "BigInt::operator>>=(int)",
    "BigInt::operator^=(BigInt const&)",
    "BigInt::operator^=(long long)",
    "BigInt::operator|=(BigInt const&)",
    "BigInt::operator|=(long long)",
    "BigInt::operator~() const",
    "BigInt::pow(unsigned long long)",
    "BigInt::powm(BigInt const&, BigInt const&)",
    "BigInt::powm(BigInt const&, BigInt const&, BigInt const&)",
    "BigInt::sizeBits() const",
    "BigInt::sizeBytes() const",
    "BigInt::sizeType() const",
    "BigInt::toNegative()",
    "BigInt::~BigInt()",
};

// Passing by value or by reference is part of the symbol name. Changing the left operand from
// BigInt to BigInt const& would produce a different symbol, and callers linked against the old one
// would no longer find it.
const char* const exportedOperators[] = {
    "operator!=(BigInt const&, BigInt const&)",
    "operator!=(BigInt const&, long long)",
    "operator!=(BigInt const&, std::string const&)",
    "operator!=(std::string const&, BigInt const&)",
    "operator%(BigInt, BigInt const&)",
    "operator%(BigInt, long long)",
    "operator%(BigInt, std::string const&)",
    "operator%(long long, BigInt const&)",
    "operator%(std::string const&, BigInt const&)",
    "operator&(BigInt, BigInt const&)",
    "operator&(BigInt, long long)",
    "operator*(BigInt, BigInt const&)",
    "operator*(BigInt, long long)",
    "operator*(BigInt, std::string const&)",
    "operator*(long long, BigInt const&)",
    "operator+(BigInt, BigInt const&)",
    "operator+(BigInt, long long)",
    "operator+(BigInt, std::string const&)",
    "operator+(long long, BigInt const&)",
    "operator+(std::string const&, BigInt const&)",
    "operator-(BigInt, BigInt const&)",
    "operator-(BigInt, long long)",
    "operator-(BigInt, std::string const&)",
    "operator-(long long, BigInt const&)",
    "operator-(std::string const&, BigInt const&)",
    "operator/(BigInt, BigInt const&)",
    "operator/(BigInt, long long)",
    "operator/(BigInt, std::string const&)",
    "operator/(long long, BigInt const&)",
    "operator/(std::string const&, BigInt const&)",
    "operator<(BigInt const&, BigInt const&)",
    "operator<(BigInt const&, long long)",
    "operator<(BigInt const&, std::string const&)",
    "operator<(std::string const&, BigInt const&)",
    "operator<<(BigInt, int)",
    "operator<=(BigInt const&, BigInt const&)",
    "operator<=(BigInt const&, long long)",
    "operator<=(BigInt const&, std::string const&)",
    "operator<=(std::string const&, BigInt const&)",
    "operator==(BigInt const&, BigInt const&)",
    "operator==(BigInt const&, long long)",
    "operator==(BigInt const&, std::string const&)",
    "operator==(std::string const&, BigInt const&)",
    "operator>(BigInt const&, BigInt const&)",
    "operator>(BigInt const&, long long)",
    "operator>(BigInt const&, std::string const&)",
    "operator>(std::string const&, BigInt const&)",
    "operator>=(BigInt const&, BigInt const&)",
    "operator>=(BigInt const&, long long)",
    "operator>=(BigInt const&, std::string const&)",
    "operator>=(std::string const&, BigInt const&)",
    "operator>>(BigInt, int)",
    "operator^(BigInt, BigInt const&)",
    "operator^(BigInt, long long)",
    "operator|(BigInt, BigInt const&)",
    "operator|(BigInt, long long)",
};

} // namespace

// initTestCase() is a name the Qt test runner knows: it runs before the other slots, and if it
// fails they are not run at all.
class TestBigIntExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exported_data();
    void exported();

private:
    // Filled once by initTestCase() and only read afterwards. The entries have the std::string
    // spelling used in the tables above.
    QSet<QString> dynamicSymbols;
};

// The dynamic symbol table of the built executable: what a program loaded beside it can call.
void TestBigIntExports::initTestCase()
{
    QProcess nm;
    nm.start("nm", {"--dynamic", "--defined-only", "--demangle", PAGEMOOR_EXECUTABLE});
    // Waits up to two minutes instead of the default 30 seconds. The call also returns false when
    // nm could not be started, and errorString() then tells which case it was.
    QVERIFY2(nm.waitForFinished(120000), qPrintable(nm.errorString()));
    // Checked before the exit code, which has a meaning only if the process ended normally.
    QCOMPARE(nm.exitStatus(), QProcess::NormalExit);
    QVERIFY2(nm.exitCode() == 0, nm.readAllStandardError().constData());

    // The demangler writes std::string out in full. The text has to match its output to the
    // character, including the blank in "> >", or the signatures with strings would not be found.
    const QString longString = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    const QStringList lines = QString::fromUtf8(nm.readAllStandardOutput()).split('\n');
    for (const QString& line : lines) {
        // "<address> <type> <name>"; code symbols are T, or W when emitted weak.
        const QString type = line.section(' ', 1, 1);
        // The name is taken from the third field to the end of the line, because it contains
        // blanks itself: "BigInt::pow(unsigned long long)" must stay whole. The empty piece after
        // the last newline has no type and is skipped.
        if (type == "T" || type == "W")
            dynamicSymbols.insert(line.section(' ', 2).replace(longString, "std::string"));
    }
    // An empty set points to output that was not understood. Stopping here gives one clear failure
    // instead of one per signature.
    QVERIFY(!dynamicSymbols.isEmpty());
}

void TestBigIntExports::exported_data()
{
    QTest::addColumn<QString>("signature");
    // The signature doubles as the row name, so a failure names the symbol directly and a single
    // one can be run from the command line.
    for (const char* signature : exportedMembers)
        QTest::newRow(signature) << QString::fromLatin1(signature);
    for (const char* signature : exportedOperators)
        QTest::newRow(signature) << QString::fromLatin1(signature);
}

void TestBigIntExports::exported()
{
    QFETCH(QString, signature);
    // A whole-string lookup; a similar overload does not satisfy it.
    QVERIFY2(dynamicSymbols.contains(signature), qPrintable(signature + " is not exported"));
}

// No application object is needed, as waitForFinished() works without an event loop.
QTEST_APPLESS_MAIN(TestBigIntExports)
#include "tst_bigintexports.moc"
