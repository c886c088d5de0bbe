/*
 * Records and saves short videos through ScreenRecorder and checks its signals, the encoder
 * arguments and the files it leaves. Some tests run the real encoder; others put a shell script in
 * its place to see the arguments or force an outcome. Segments appear in the temporary folder as
 * screen_rec_0.mp4, screen_rec_1.mp4 and so on, and the tests poll that folder to know when frames
 * arrive. That folder is emptied before each test, while m_dir, holding the script and the saved
 * videos, lasts for the whole run. A display has to be in place before the application object is
 * built.
 */
#include "owndisplay.h"
#include "pathsingleton.h"
#include "screenrecorder.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// The data tables keep their cells by meta type, so both types are declared here, at global scope
// as the macro requires, before a table or QFETCH uses them.
Q_DECLARE_METATYPE(ScreenRecorder::AudioInput)
Q_DECLARE_METATYPE(QList<ScreenRecorder::AudioInput>)

namespace {

// Stands in for the encoder where the test needs to see its arguments or a chosen outcome: it
// writes its arguments, one a line, to $FAKE_ENCODER_LOG; in mode "nofile" it exits at once,
// otherwise it writes $FAKE_ENCODER_BYTES bytes into its last argument and waits for "q".
const char* const fakeEncoderScript = R"(#!/bin/sh
printf '%s\n' "$@" > "$FAKE_ENCODER_LOG"
for last; do :; done
if [ "$FAKE_ENCODER_MODE" = nofile ]; then exit 1; fi
head -c "${FAKE_ENCODER_BYTES:-1000}" /dev/urandom > "$last"
read -r answer
exit 0
)";

// The folder in which the recorder puts its segments, the list file and the joined video. Callers
// add the slash before a file name themselves.
QString tmpFolder()
{
    return PathSingleton::instance()->tmpDirPath();
}

// The codec of the first video stream, as ffprobe reads it.
QString videoCodec(const QString& path)
{
    QProcess probe;
    // The output format drops the section lines and the key, so an H.264 file prints just "h264"
    // and a newline. If ffprobe fails, the result is an empty string, which matches no codec name.
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                 QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
    probe.waitForFinished(20000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// The number of audio streams, as ffprobe reads them.
int audioStreams(const QString& path)
{
    QProcess probe;
    // One index is printed a line, so "1\n2\n" counts as 2 and empty output as 0. An unreadable
    // file gives 0 too, which is why the caller also checks the video codec and decodes the file.
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=index"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    probe.waitForFinished(20000);
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

// Whether the encoder decodes the whole file without an error.
bool decodesCleanly(const QString& path)
{
    QProcess decode;
    // ffmpeg reports errors on standard error; merging the channels brings them into the readAll()
    // below.
    decode.setProcessChannelMode(QProcess::MergedChannels);
    decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // The exit code alone is not enough, because ffmpeg can report damaged frames, carry on and
    // still exit with 0. At log level "error" any output at all is such a report.
    return decode.waitForFinished(60000) && decode.exitStatus() == QProcess::NormalExit && decode.exitCode() == 0 &&
           decode.readAll().trimmed().isEmpty();
}

// The length in seconds from the container's header, or 0 when ffprobe prints no number.
double duration(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
    probe.waitForFinished(20000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// Waits until the encoder has written the first frames of the segment, then for ms more.
void recordOn(const QString& segment, int ms)
{
    // A new QFileInfo is made on each poll, so the size is never a cached one. A timeout returns
    // from this helper only: the test is marked as failed, but its caller runs on.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(segment).size() > 0, 20000);
    QTest::qWait(ms);
}

// The first argument of each caught signal, in the order of emission, so that a whole sequence
// such as true, true, false can be compared at once.
QList<bool> flags(const QSignalSpy& spy)
{
    QList<bool> values;
    for (const QList<QVariant>& args : spy)
        values << args.first().toBool();
    return values;
}

} // namespace

// QtTest runs the slots in the order declared here, with init() before each row of a data table.
// The tests share m_dir and the process environment, but each builds its own ScreenRecorder, so
// segment numbers start again at 0.
class TestScreenRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void arguments_data();
    void arguments();
    void pausedRecordingJoinsTwoSegments();
    void oneSegmentIsCopiedWithoutJoin();
    void unusableAudioInput_data();
    void unusableAudioInput();
    void encoderFailures_data();
    void encoderFailures();
    void failingCopyKeepsTheOldTarget();

private:
    // Mode "nofile" makes the script fail at once; any other value makes it write the given number
    // of bytes.
    void useFakeEncoder(ScreenRecorder& recorder, const QByteArray& mode, int bytes = 1000);
    // Records one segment of about the given length with the current encoder and stops.
    void recordFor(ScreenRecorder& recorder, int ms);

    // Not emptied between tests, so each test saves under a name of its own; the rows of
    // unusableAudioInput replace each other's silent.mp4.
    QTemporaryDir m_dir;
};

void TestScreenRecorder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
    // The recorder passes this picture to the encoder as its second input, looked up beside the
    // executable.
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/wm.png")));
    QVERIFY(!ScreenRecorder::defaultEncoder().isEmpty());
    writeFile(m_dir.filePath(QStringLiteral("fake-encoder")), fakeEncoderScript);
    // The script is started as a program of its own, so it needs the execute permission as well as
    // read permission for the shell.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("fake-encoder")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
}

// A segment left by the test before would satisfy the size check in recordOn() before the new
// encoder had written anything, and a left list file would look like a join in
// oneSegmentIsCopiedWithoutJoin.
void TestScreenRecorder::init()
{
    for (const QString& name : QDir(tmpFolder()).entryList(QDir::Files))
        QFile::remove(tmpFolder() + QLatin1Char('/') + name);
}

void TestScreenRecorder::useFakeEncoder(ScreenRecorder& recorder, const QByteArray& mode, int bytes)
{
    recorder.setEncoder(m_dir.filePath(QStringLiteral("fake-encoder")));
    // The script inherits these variables from the test process. They stay set after the test, so
    // each use of the script sets all three again.
    qputenv("FAKE_ENCODER_LOG", m_dir.filePath(QStringLiteral("arguments.txt")).toLocal8Bit());
    qputenv("FAKE_ENCODER_MODE", mode);
    qputenv("FAKE_ENCODER_BYTES", QByteArray::number(bytes));
}

void TestScreenRecorder::recordFor(ScreenRecorder& recorder, int ms)
{
    // Created before startRecord() so that no signal is missed, and local, so that the counts 1
    // and 2 belong to this recording alone. The wait for the second signal matters because callers
    // read the segment as soon as this returns.
    QSignalSpy recording(&recorder, &ScreenRecorder::recordingChanged);
    recorder.startRecord();
    QTRY_COMPARE_WITH_TIMEOUT(recording.size(), 1, 10000);
    QCOMPARE(recording.at(0).first().toBool(), true);
    recordOn(tmpFolder() + QStringLiteral("/screen_rec_0.mp4"), ms);
    recorder.stopRecord();
    QTRY_COMPARE_WITH_TIMEOUT(recording.size(), 2, 20000);
    QCOMPARE(recording.at(1).first().toBool(), false);
}

// audioPart is what the encoder should get between the overlay filter and the video codec. Only
// the first input counts: of "Mic 1" and "Mic 2" just "Mic 1" is passed on, and a first input
// without a name is not replaced by the second. The flag selects pulse when true and alsa when
// false.
void TestScreenRecorder::arguments_data()
{
    QTest::addColumn<QList<ScreenRecorder::AudioInput>>("inputs");
    QTest::addColumn<QStringList>("audioPart");
    QTest::newRow("no audio input") << QList<ScreenRecorder::AudioInput>() << QStringList();
    QTest::newRow("PulseAudio source") << QList<ScreenRecorder::AudioInput>{{QStringLiteral("Mic 1"), true},
                                                                            {QStringLiteral("Mic 2"), true}}
                                       << QStringList{"-f", "pulse", "-i", "Mic 1"};
    QTest::newRow("ALSA device") << QList<ScreenRecorder::AudioInput>{{QStringLiteral("Mic 1"), false}}
                                 << QStringList{"-f", "alsa", "-i", "Mic 1"};
    QTest::newRow("first input without a name")
        << QList<ScreenRecorder::AudioInput>{{QString(), false}, {QStringLiteral("Mic 2"), false}} << QStringList();
}

void TestScreenRecorder::arguments()
{
    QFETCH(QList<ScreenRecorder::AudioInput>, inputs);
    QFETCH(QStringList, audioPart);
    // An expected message that never comes fails the test, so it is announced only for the row
    // that causes it. The empty list is ruled out first because first() needs an element.
    if (!inputs.isEmpty() && inputs.first().name.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "The audio input has no name: recording without sound");

    ScreenRecorder recorder;
    useFakeEncoder(recorder, "write");
    recorder.setAudioInputSource([inputs]() { return inputs; });
    // A short recording is enough: the script writes its arguments before the video bytes, so the
    // log is complete once the segment has a size.
    recordFor(recorder, 50);

    QStringList expected{"-f",
                         "x11grab",
                         "-framerate",
                         "30",
                         "-i",
                         qEnvironmentVariable("DISPLAY"),
                         "-i",
                         QCoreApplication::applicationDirPath() + "/wm.png",
                         "-filter_complex",
                         "overlay=0:30"};
    // An empty audioPart adds nothing, so the codec options then follow the filter directly.
    expected << audioPart;
    expected << QStringList{"-c:v",     "libx264", "-preset", "ultrafast",
                            "-pix_fmt", "yuv420p", "-y",      tmpFolder() + "/screen_rec_0.mp4"};
    const QString written = QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("arguments.txt"))));
    // The whole list is compared, order included. "Mic 1" stays one entry despite its space,
    // because the script writes one argument a line.
    QCOMPARE(written.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    QCOMPARE(recorder.getError(), QString());
}

void TestScreenRecorder::pausedRecordingJoinsTwoSegments()
{
    ScreenRecorder recorder;
    recorder.setAudioInputSource([]() { return QList<ScreenRecorder::AudioInput>(); });
    QSignalSpy recording(&recorder, &ScreenRecorder::recordingChanged);
    QSignalSpy paused(&recorder, &ScreenRecorder::pausedChanged);
    QSignalSpy saved(&recorder, &ScreenRecorder::videoSaved);

    recorder.startRecord();
    QTRY_COMPARE_WITH_TIMEOUT(recording.size(), 1, 10000);
    recordOn(tmpFolder() + QStringLiteral("/screen_rec_0.mp4"), 1000);
    recorder.pauseRecord();
    // Compared without waiting: pauseRecord() has to emit the signal before it returns.
    QCOMPARE(flags(paused), QList<bool>{true});
    // A resume asked for before the paused encoder has exited does nothing; once it has, it starts
    // the next segment.
    recorder.startRecord();
    // The macro evaluates its expression on every poll, so this keeps asking for the resume until
    // the old encoder is gone. It may evaluate it again afterwards; the three recording flags and
    // the two listed files below show that such extra calls start nothing.
    QTRY_COMPARE_WITH_TIMEOUT((recorder.startRecord(), paused.size()), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(recording.size(), 2, 10000);
    recordOn(tmpFolder() + QStringLiteral("/screen_rec_1.mp4"), 1000);
    recorder.stopRecord();
    QTRY_COMPARE_WITH_TIMEOUT(recording.size(), 3, 20000);
    // A pause does not report the recording as ended: true comes at the start and again at the
    // resume, false only at the stop.
    QCOMPARE(flags(recording), (QList<bool>{true, true, false}));
    QCOMPARE(flags(paused), (QList<bool>{true, false}));
    QCOMPARE(recorder.getError(), QString());

    const QString first = tmpFolder() + QStringLiteral("/screen_rec_0.mp4");
    const QString second = tmpFolder() + QStringLiteral("/screen_rec_1.mp4");
    QCOMPARE(videoCodec(first), QStringLiteral("h264"));
    QCOMPARE(videoCodec(second), QStringLiteral("h264"));
    // Measured now, because a successful save deletes both segments.
    const double total = duration(first) + duration(second);

    // A joined file left by an earlier failed save neither holds the join up nor gets saved; an
    // existing target is replaced.
    const QByteArray stale("stale joined file");
    writeFile(tmpFolder() + QStringLiteral("/result_rec.mp4"), stale);
    const QString target = m_dir.filePath(QStringLiteral("запись.mp4"));
    writeFile(target, "old video");
    recorder.saveVideo(QUrl::fromLocalFile(target));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 30000);
    // The arguments are success, a text that is empty in every case tested here, and whether the
    // recording is still there to be saved again.
    QCOMPARE(saved.first(), (QList<QVariant>{true, QString(), false}));

    // The names are relative because ffmpeg's concat input resolves them against the folder of the
    // list file. Their order is the order of playing.
    QCOMPARE(QString::fromUtf8(readAll(tmpFolder() + QStringLiteral("/rec_files.txt"))),
             QStringLiteral("file 'screen_rec_0.mp4'\nfile 'screen_rec_1.mp4'\n"));
    QCOMPARE(videoCodec(target), QStringLiteral("h264"));
    QVERIFY(readAll(target) != stale);
    // Each segment holds about a second, so losing one would shift the length by about 1, well
    // over the 0.5 allowed for rounding at the joint.
    QVERIFY(qAbs(duration(target) - total) < 0.5);
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
    QVERIFY(!QFileInfo::exists(tmpFolder() + QStringLiteral("/result_rec.mp4")));
}

void TestScreenRecorder::oneSegmentIsCopiedWithoutJoin()
{
    ScreenRecorder recorder;
    recorder.setAudioInputSource([]() { return QList<ScreenRecorder::AudioInput>(); });
    QSignalSpy saved(&recorder, &ScreenRecorder::videoSaved);
    recordFor(recorder, 1000);
    const QString segment = tmpFolder() + QStringLiteral("/screen_rec_0.mp4");
    QCOMPARE(videoCodec(segment), QStringLiteral("h264"));
    // Read before the save, which removes the segment; equal bytes afterwards show that nothing
    // was encoded again.
    const QByteArray bytes = readAll(segment);

    const QString target = m_dir.filePath(QStringLiteral("one.mp4"));
    recorder.saveVideo(QUrl::fromLocalFile(target));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 20000);
    QCOMPARE(saved.first(), (QList<QVariant>{true, QString(), false}));
    QCOMPARE(readAll(target), bytes);
    QVERIFY(!QFileInfo::exists(segment));
    QVERIFY(!QFileInfo::exists(tmpFolder() + QStringLiteral("/rec_files.txt")));
    QVERIFY(!QFileInfo::exists(tmpFolder() + QStringLiteral("/result_rec.mp4")));
}

void TestScreenRecorder::unusableAudioInput_data()
{
    QTest::addColumn<ScreenRecorder::AudioInput>("input");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("input without a name") << ScreenRecorder::AudioInput{QString(), false}
                                          << QByteArray("The audio input has no name: recording without sound");
    QTest::newRow("input that cannot be opened")
        << ScreenRecorder::AudioInput{QStringLiteral("pagemoor_no_such_input"), false}
        << QByteArray("The audio input could not be opened: recording without sound");
}

// The real encoder with an audio input it cannot use: the recording starts once, stops, and gives a
// video that plays, without sound.
void TestScreenRecorder::unusableAudioInput()
{
    QFETCH(ScreenRecorder::AudioInput, input);
    QFETCH(QByteArray, logged);
    QTest::ignoreMessage(QtWarningMsg, logged.constData());

    ScreenRecorder recorder;
    recorder.setAudioInputSource([input]() { return QList<ScreenRecorder::AudioInput>{input}; });
    QSignalSpy recording(&recorder, &ScreenRecorder::recordingChanged);
    QSignalSpy saved(&recorder, &ScreenRecorder::videoSaved);
    recordFor(recorder, 1000);
    // With an input that cannot be opened, the change to recording without sound must not show as
    // a second start.
    QCOMPARE(flags(recording), (QList<bool>{true, false}));
    QCOMPARE(recorder.getError(), QString());

    const QString target = m_dir.filePath(QStringLiteral("silent.mp4"));
    recorder.saveVideo(QUrl::fromLocalFile(target));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 20000);
    QCOMPARE(saved.first(), (QList<QVariant>{true, QString(), false}));
    QCOMPARE(videoCodec(target), QStringLiteral("h264"));
    QCOMPARE(audioStreams(target), 0);
    // A second of recording: on a loaded machine the grabber keeps fewer of its frames, but some.
    QVERIFY2(duration(target) > 0.1, qPrintable(QString::number(duration(target))));
    QVERIFY(decodesCleanly(target));
}

// A missing encoder never gets going, so a single false is reported. One that starts and exits
// without a file gives true, then false.
void TestScreenRecorder::encoderFailures_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<bool>>("recordingFlags");
    QTest::newRow("encoder missing") << true << QStringLiteral("Невозможно начать запись экрана!")
                                     << QList<bool>{false};
    QTest::newRow("no file written") << false << QStringLiteral("Во время записи экрана возникла ошибка")
                                     << QList<bool>{true, false};
}

void TestScreenRecorder::encoderFailures()
{
    QFETCH(bool, missing);
    QFETCH(QString, error);
    QFETCH(QList<bool>, recordingFlags);

    ScreenRecorder recorder;
    useFakeEncoder(recorder, "nofile");
    if (missing)
        recorder.setEncoder(m_dir.filePath(QStringLiteral("no-such-encoder")));
    recorder.setAudioInputSource([]() { return QList<ScreenRecorder::AudioInput>(); });
    QSignalSpy recording(&recorder, &ScreenRecorder::recordingChanged);
    QSignalSpy saved(&recorder, &ScreenRecorder::videoSaved);
    recorder.startRecord();
    QTRY_COMPARE_WITH_TIMEOUT(recording.size(), recordingFlags.size(), 10000);
    // The wait above ends as soon as the expected number is reached; this pause gives a surplus
    // signal time to show up.
    QTest::qWait(200);
    QCOMPARE(flags(recording), recordingFlags);
    QCOMPARE(recorder.getError(), error);
    QVERIFY(!recorder.isRecording());

    // Nothing was recorded, so nothing is saved and there is nothing to offer again.
    const QString target = m_dir.filePath(QStringLiteral("never.mp4"));
    recorder.saveVideo(QUrl::fromLocalFile(target));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
    QCOMPARE(saved.first(), (QList<QVariant>{false, QString(), false}));
    QVERIFY(!QFileInfo::exists(target));
}

void TestScreenRecorder::failingCopyKeepsTheOldTarget()
{
    ScreenRecorder recorder;
    // 3 << 20 is 3145728 bytes, three times the file size limit set below, so the copy breaks off
    // after about a third. The script takes the "q" only after writing all of it, hence the exact
    // size check.
    useFakeEncoder(recorder, "write", 3 << 20);
    recorder.setAudioInputSource([]() { return QList<ScreenRecorder::AudioInput>(); });
    QSignalSpy saved(&recorder, &ScreenRecorder::videoSaved);
    recordFor(recorder, 50);
    const QString segment = tmpFolder() + QStringLiteral("/screen_rec_0.mp4");
    QCOMPARE(QFileInfo(segment).size(), qint64(3 << 20));

    const QString folder = m_dir.filePath(QStringLiteral("limited"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/saved.mp4");
    writeFile(target, "the old video");

    // Writing past 1 MB fails midway through the copy.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Only the soft limit is lowered; the hard one stays, so an ordinary user can raise the soft
    // limit again. With the signal ignored, a write past the limit returns an error instead of
    // ending the process.
    rlimit limited = previous;
    limited.rlim_cur = 1 << 20;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    recorder.saveVideo(QUrl::fromLocalFile(target));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
    setrlimit(RLIMIT_FSIZE, &previous);

    QCOMPARE(saved.first(), (QList<QVariant>{false, QString(), true}));
    QCOMPARE(readAll(target), QByteArray("the old video"));
    // Hidden files are listed too, so a partial copy under a temporary name would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.mp4"});
    QCOMPARE(QFileInfo(segment).size(), qint64(3 << 20));

    // The recording is still there for another try.
    const QString other = m_dir.filePath(QStringLiteral("other.mp4"));
    recorder.saveVideo(QUrl::fromLocalFile(other));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 10000);
    QCOMPARE(saved.at(1), (QList<QVariant>{true, QString(), false}));
    QCOMPARE(QFileInfo(other).size(), qint64(3 << 20));
}

int main(int argc, char** argv)
{
    // Has to come before QGuiApplication, which connects to the display while it is being
    // constructed. The recorder's arguments are later compared with the same DISPLAY variable.
    runOnOwnDisplay(argv);
    QGuiApplication app(argc, argv);
    TestScreenRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenrecorder.moc"
