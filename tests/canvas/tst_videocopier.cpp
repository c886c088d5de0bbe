// The chunked copy with progress and cancel, and the video copier thread over it, on real files.
#include "filecopy.h"
#include "videocopier.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <thread>

namespace {

// The generator's seed is fixed, so a failing run can be repeated with the same data. The size
// goes through int, which limits it to under 2 GiB.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator gen(20);
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        const quint32 v = gen.generate();
        memcpy(bytes.data() + i, &v, 4);
    }
    return bytes;
}

// A failed check here marks the running test as failed but returns only from this helper, so the
// caller's next lines still run. The file is closed when f goes out of scope, so the data can be
// read back once this returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened gives the same empty array as an empty file, so tests for a missing
// file use QFile::exists instead.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Runs a copier to its end and gives its signals in the order they were sent.
QStringList runCopier(VideoCopier& copier)
{
    QStringList events;
    // The lambdas below have no receiver object, so they run directly in whichever thread emits
    // the signal, and the list needs a lock.
    QMutex mutex;
    QObject::connect(&copier, &VideoCopier::errorOnStart, [&] {
        QMutexLocker lock(&mutex);
        events << "errorOnStart";
    });
    QObject::connect(&copier, &VideoCopier::resultReady, [&](const QString& r) {
        QMutexLocker lock(&mutex);
        events << "resultReady:" + r;
    });
    // The connections stay on the copier and refer to this function's locals, so pass each copier
    // here only once.
    copier.start();
    // After the wait the thread has ended, so the list is read without the lock. No event loop is
    // needed, because the signals are not queued.
    copier.wait();
    return events;
}

} // namespace

class TestFileCopy : public QObject
{
    Q_OBJECT

private slots:
    void progressFigures_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        // A total of zero counts as complete, where a plain division would have no answer.
        QTest::newRow("empty source") << qint64(0) << qint64(0) << 100;
        QTest::newRow("nothing yet") << qint64(0) << qint64(10) << 0;
        // 0.1 % becomes 1, so any figure above 0 means that bytes were copied. The cancel test
        // waits for that.
        QTest::newRow("one byte of a thousand rounds up") << qint64(1) << qint64(1000) << 1;
        QTest::newRow("a third") << qint64(1) << qint64(3) << 34;
        QTest::newRow("two thirds") << qint64(2) << qint64(3) << 67;
        QTest::newRow("all") << qint64(3) << qint64(3) << 100;
        // Rounding up shows 100 one byte early, so 100 alone does not prove the end. The sizes
        // also exceed 32 bits.
        QTest::newRow("4 GB less one byte") << qint64(3999999999) << qint64(4000000000) << 100;
        QTest::newRow("half of 4 GB") << qint64(2000000000) << qint64(4000000000) << 50;
    }
    void progressFigures()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(FileCopy::progressPercent(done, total), percent);
    }

    // Sizes around the chunk size and names that a URL would misread.
    void copiesRealFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << "empty.mp4" << qint64(0);
        QTest::newRow("one byte") << "one.mp4" << qint64(1);
        // 25165824 + 12345 bytes: three full chunks, then a short last one.
        QTest::newRow("three chunks and a bit") << "clip.mp4" << qint64(3 * 8 * 1024 * 1024 + 12345);
        // Decoded once too often, %25 would turn into % and name another file.
        QTest::newRow("percent in the name") << "100%25 a%b.mp4" << qint64(70000);
        QTest::newRow("hash and spaces") << "my #1 clip.mp4" << qint64(5000);
        QTest::newRow("cyrillic") << "видео.mp4" << qint64(4096);
    }
    void copiesRealFiles()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QTemporaryDir dir;
        // Source and destination share a file name, so they need separate folders.
        QDir(dir.path()).mkdir("src");
        QDir(dir.path()).mkdir("video");
        const QString source = dir.path() + "/src/" + name;
        const QString destination = dir.path() + "/video/" + name;
        const QByteArray bytes = randomBytes(size);
        writeFile(source, bytes);

        VideoCopier copier(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination));
        QCOMPARE(copier.destination(), destination);
        const QStringList events = runCopier(copier);
        QCOMPARE(events, QStringList{"resultReady:copy"});
        QVERIFY(copier.succeeded());
        QCOMPARE(copier.progress.load(), 100);
        QCOMPARE(readFile(destination), bytes);
        QCOMPARE(readFile(source), bytes);
    }

    void refusesWhatItCannotCopy_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::newRow("destination exists") << "exists";
        QTest::newRow("source missing") << "missing";
        QTest::newRow("source is a folder") << "folder";
        // This path exists and can be read, but its data never ends.
        QTest::newRow("source is a device") << "device";
        QTest::newRow("destination folder missing") << "nofolder";
    }
    void refusesWhatItCannotCopy()
    {
        QFETCH(QString, case_);
        QTemporaryDir dir;
        QString source = dir.path() + "/clip.mp4";
        QString destination = dir.path() + "/copy.mp4";
        writeFile(source, randomBytes(100000));
        const QByteArray old = "the old file";
        // Each row spoils one thing and leaves the rest of the setup valid.
        if (case_ == "exists")
            writeFile(destination, old);
        else if (case_ == "missing")
            source = dir.path() + "/nothing.mp4";
        else if (case_ == "folder")
            source = dir.path();
        else if (case_ == "device")
            source = "/dev/zero";
        else
            destination = dir.path() + "/no/copy.mp4";

        VideoCopier copier(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination));
        const QStringList events = runCopier(copier);
        // The order matters too: the error comes before the closing result.
        QCOMPARE(events, (QStringList{"errorOnStart", "resultReady:error_or_cancel"}));
        QVERIFY(!copier.succeeded());
        if (case_ == "exists")
            QCOMPARE(readFile(destination), old);
        else
            QVERIFY(!QFile::exists(destination));
    }

    // A cancel raised while the copy runs stops it within a chunk and leaves no destination.
    void cancelMidCopyLeavesNothing()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/big.mp4";
        const QString destination = dir.path() + "/copy.mp4";
        // Twelve chunks of 8 MiB: the first brings progress to 9 (8.33 rounded up), leaving eleven
        // in which the cancel can land.
        writeFile(source, randomBytes(96 * 1024 * 1024));

        VideoCopier copier(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination));
        std::thread watcher([&] {
            // The isFinished check ends the loop if the copy fails before any progress, otherwise
            // join would hang.
            while (copier.progress.load() == 0 && !copier.isFinished())
                std::this_thread::yield();
            copier.cancel.store(1);
        });
        const QStringList events = runCopier(copier);
        watcher.join();
        // A cancel in mid-copy sends the same two signals as a refused start.
        QCOMPARE(events, (QStringList{"errorOnStart", "resultReady:error_or_cancel"}));
        QVERIFY(copier.progress.load() < 100);
        QVERIFY(!QFile::exists(destination));
    }

    void cancelBeforeStartCopiesNothing()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/clip.mp4";
        writeFile(source, randomBytes(1000));
        std::atomic<int> progress{-1};
        // The flag is already raised when the function is called directly, with no copier thread.
        std::atomic<int> cancel{1};
        QVERIFY(!FileCopy::copyWithProgress(source, dir.path() + "/copy.mp4", progress, cancel));
        QVERIFY(!QFile::exists(dir.path() + "/copy.mp4"));
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_videocopier.moc"
