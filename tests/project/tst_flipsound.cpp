#include "flipsound.h"

#include <QDataStream>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A RIFF chunk: its id, its length as written (which may lie) and its body, padded to even length.
QByteArray chunk(const char* id, const QByteArray& body, qint64 statedLength = -1)
{
    QByteArray out(id, 4);
    const quint32 length = quint32(statedLength < 0 ? body.size() : statedLength);
    out.append(char(length & 0xff)).append(char((length >> 8) & 0xff));
    out.append(char((length >> 16) & 0xff)).append(char((length >> 24) & 0xff));
    out.append(body);
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray fmtBody(quint16 encoding, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    const quint16 block = quint16(channels * bits / 8);
    s << encoding << channels << rate << quint32(rate * block) << block << bits;
    return body;
}

QByteArray riff(const QByteArray& chunks) { return chunk("RIFF", QByteArray("WAVE") + chunks); }

} // namespace

class TestFlipSound : public QObject
{
    Q_OBJECT

private slots:
    void readsWaveFiles_data();
    void readsWaveFiles();
    void shippedSounds();
    void playsWithoutASoundServer();
    void readersComeAndGo();
};

void TestFlipSound::readsWaveFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("samples");

    const QByteArray pcm = QByteArray::fromHex("0100ff7f0080fffe");
    const QByteArray mono16 = fmtBody(1, 1, 44100, 16);
    QTest::newRow("16-bit mono") << riff(chunk("fmt ", mono16) + chunk("data", pcm)) << true << 44100 << 1 << 16 << pcm;
    // An odd-length chunk before the samples is followed by a pad byte.
    QTest::newRow("8-bit stereo after an odd chunk")
        << riff(chunk("fmt ", fmtBody(1, 2, 8000, 8)) + chunk("LIST", "abc") + chunk("data", "\x80\x7f\x10\x20"))
        << true << 8000 << 2 << 8 << QByteArray("\x80\x7f\x10\x20");
    // A longer format chunk (with its extension) is read by its first 16 bytes.
    QTest::newRow("format chunk with an extension")
        << riff(chunk("fmt ", mono16 + QByteArray(2, '\0')) + chunk("data", pcm)) << true << 44100 << 1 << 16 << pcm;
    // Cut short inside the samples: the whole frames that are there (three of the four).
    QTest::newRow("cut inside the samples") << riff(chunk("fmt ", mono16) + chunk("data", pcm)).left(44 + 7) << true
                                            << 44100 << 1 << 16 << pcm.left(6);
    // A length of 4 GiB over eight bytes.
    QTest::newRow("data length far past the end")
        << riff(chunk("fmt ", mono16) + chunk("data", pcm, 0xfffffff0LL)) << true << 44100 << 1 << 16 << pcm;

    QTest::newRow("empty") << QByteArray() << false << 0 << 0 << 0 << QByteArray();
    QTest::newRow("not RIFF") << QByteArray("RIFX....WAVE") << false << 0 << 0 << 0 << QByteArray();
    QTest::newRow("no samples") << riff(chunk("fmt ", mono16)) << false << 0 << 0 << 0 << QByteArray();
    QTest::newRow("empty data chunk") << riff(chunk("fmt ", mono16) + chunk("data", QByteArray())) << false << 0 << 0 << 0
                                      << QByteArray();
    QTest::newRow("samples before the format") << riff(chunk("data", pcm) + chunk("fmt ", mono16)) << false << 0 << 0 << 0
                                               << QByteArray();
    QTest::newRow("short format chunk") << riff(chunk("fmt ", mono16.left(12)) + chunk("data", pcm)) << false << 0 << 0
                                        << 0 << QByteArray();
    QTest::newRow("format chunk longer than the file")
        << riff(chunk("fmt ", mono16.left(8), 16)) << false << 0 << 0 << 0 << QByteArray();
    QTest::newRow("floating-point samples") << riff(chunk("fmt ", fmtBody(3, 1, 44100, 32)) + chunk("data", pcm)) << false
                                            << 0 << 0 << 0 << QByteArray();
    QTest::newRow("24-bit samples") << riff(chunk("fmt ", fmtBody(1, 1, 44100, 24)) + chunk("data", pcm)) << false << 0
                                    << 0 << 0 << QByteArray();
    QTest::newRow("no channels") << riff(chunk("fmt ", fmtBody(1, 0, 44100, 16)) + chunk("data", pcm)) << false << 0 << 0
                                 << 0 << QByteArray();
    QTest::newRow("rate of zero") << riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", pcm)) << false << 0 << 0
                                  << 0 << QByteArray();
    // A chunk whose stated length runs past the end: nothing after it is read.
    QTest::newRow("chunk length past the end")
        << riff(chunk("fmt ", mono16) + chunk("LIST", "ab", 0x7ffffff0LL) + chunk("data", pcm)) << false << 0 << 0 << 0
        << QByteArray();
}

void TestFlipSound::readsWaveFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, read);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(QByteArray, samples);
    QAudioFormat format;
    QByteArray got;
    QCOMPARE(FlipSound::readWave(file, &format, &got), read);
    if (!read)
        return;
    QCOMPARE(format.sampleRate(), rate);
    QCOMPARE(format.channelCount(), channels);
    QCOMPARE(format.sampleSize(), bits);
    QCOMPARE(format.sampleType(), bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    QCOMPARE(format.byteOrder(), QAudioFormat::LittleEndian);
    QCOMPARE(got, samples);
}

// The four page-turn sounds the program ships: 16-bit mono at 44.1 kHz, each over a fifth of a
// second of sound.
void TestFlipSound::shippedSounds()
{
    for (int i = 1; i <= 4; ++i) {
        FlipSound sound;
        QSignalSpy status(&sound, &FlipSound::statusChanged);
        sound.setSource(QUrl(QStringLiteral("qrc:/files/sound/Flipping_sound_%1.wav").arg(i)));
        QCOMPARE(sound.status(), FlipSound::Ready);
        QCOMPARE(status.count(), 1);

        QFile file(QStringLiteral(":/files/sound/Flipping_sound_%1.wav").arg(i));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QAudioFormat format;
        QByteArray samples;
        QVERIFY(FlipSound::readWave(file.readAll(), &format, &samples));
        QCOMPARE(format.sampleRate(), 44100);
        QCOMPARE(format.channelCount(), 1);
        QCOMPARE(format.sampleSize(), 16);
        QVERIFY2(samples.size() > 44100 * 2 / 5, qPrintable(QString::number(samples.size())));
    }

    // A missing file, a file that is no WAV and a URL of another scheme are errors, without a crash.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile text(dir.filePath(QStringLiteral("not a sound #1.wav")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("RIFF");
    text.close();
    for (const QUrl& url : {QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav"))),
                            QUrl::fromLocalFile(text.fileName()), QUrl(QStringLiteral("http://example.com/a.wav"))}) {
        FlipSound sound;
        sound.setSource(url);
        QCOMPARE(sound.status(), FlipSound::Error);
        sound.play();
        QVERIFY(!sound.isPlaying());
    }
}

// The tests run without a sound server: a play still starts (and ends at once), and every play
// starts again, as one per page turn.
void TestFlipSound::playsWithoutASoundServer()
{
    FlipSound sound;
    sound.setSource(QUrl(QStringLiteral("qrc:/files/sound/Flipping_sound_1.wav")));
    QCOMPARE(sound.status(), FlipSound::Ready);
    int starts = 0;
    connect(&sound, &FlipSound::playingChanged, this, [&] { starts += sound.isPlaying(); });
    for (int i = 0; i < 5; ++i)
        sound.play();
    QCOMPARE(starts, 5);
    sound.stop();
    QVERIFY(!sound.isPlaying());
}

// Reader windows are made and closed many times in a run (and the program closes with one); closing
// one while its sounds play or load never hangs.
void TestFlipSound::readersComeAndGo()
{
    qmlRegisterType<FlipSound>("Vesk", 1, 0, "FlipSound");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    QByteArray qml("import QtQuick 2.15\nimport Vesk 1.0\nItem {\n");
    for (int i = 1; i <= 4; ++i)
        qml += "    FlipSound { objectName: 'sound'; source: 'qrc:/files/sound/Flipping_sound_" + QByteArray::number(i) + ".wav' }\n";
    qml += "}\n";
    component.setData(qml,
                      QUrl());
    for (int round = 0; round < 1000; ++round) {
        std::unique_ptr<QObject> reader(component.create());
        QVERIFY2(reader, qPrintable(component.errorString()));
        const QList<QObject*> sounds = reader->findChildren<QObject*>(QStringLiteral("sound"));
        QCOMPARE(sounds.size(), 4);
        if (round % 2)
            QMetaObject::invokeMethod(sounds.at(round % 4), "play");
        if (round % 3 == 0)
            QCoreApplication::processEvents();
    }
}

QTEST_MAIN(TestFlipSound)
#include "tst_flipsound.moc"
