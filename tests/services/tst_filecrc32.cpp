/*
 * Checks fileCrc32 against known checksums and against paths that hold no readable file. Each row
 * of contents_data drives one run of contents, which writes the row's bytes to a file in a fresh
 * temporary directory and compares the checksum of that path.
 */
#include "filecrc32.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray pattern(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // The bytes repeat every 256 steps, but 16000 % 256 = 128, so a second piece starts halfway
    // through a repeat and differs from the first.
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

} // namespace

class TestFileCrc32 : public QObject
{
    Q_OBJECT

private slots:
    void contents_data();
    void contents();
    void unreadablePathsGiveZero();
};

// Expected values from zlib's crc32; the longer files cross the 16000-byte reading pieces.
void TestFileCrc32::contents_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("one byte") << QByteArray("a") << 0xE8B7BE43u;
    QTest::newRow("exactly one piece") << pattern(16000) << 0xA9069FB4u;
    QTest::newRow("one byte over a piece") << pattern(16001) << 0x6A164C1Du;
    QTest::newRow("two and a half pieces") << pattern(40000) << 0xB2FD1236u;
}

void TestFileCrc32::contents()
{
    QFETCH(QByteArray, content);
    QFETCH(quint32, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("setup.exe");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    // Closing flushes buffered bytes; without it the checksum could cover a shorter file.
    file.close();

    QCOMPARE(fileCrc32(path), expected);
}

void TestFileCrc32::unreadablePathsGiveZero()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 0 is also the checksum of an empty file, so the result alone can't tell a failure from empty
    // content.
    QCOMPARE(fileCrc32(dir.filePath("missing.exe")), 0u);
    QCOMPARE(fileCrc32(dir.path()), 0u);
    QCOMPARE(fileCrc32(QString()), 0u);
}

QTEST_APPLESS_MAIN(TestFileCrc32)
#include "tst_filecrc32.moc"
