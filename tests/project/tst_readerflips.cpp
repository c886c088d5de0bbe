#include "messagelog.h"
#include "readerrig.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// The reader turned by its buttons as fast as they take presses, 500 times, with the flip sound:
// every turn plays one of the four sounds, made ready once, and no turn hangs the window.

namespace {

// Ends the process when the turn it is told about has not ended within its limit: a GUI thread
// blocked inside a turn would never come back to a test's own wait.
class TurnWatchdog
{
public:
    explicit TurnWatchdog(std::chrono::milliseconds limit) : m_limit(limit), m_thread([this] { watch(); }) {}
    ~TurnWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void started(int turn)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_turn = turn;
            m_running = true;
        }
        m_wake.notify_all();
    }
    void ended()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_wake.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_running) {
                m_wake.wait(lock);
                continue;
            }
            const int turn = m_turn;
            if (!m_wake.wait_for(lock, m_limit, [&] { return m_stop || !m_running || m_turn != turn; })) {
                std::fprintf(stderr, "FAIL: turn %d did not end within %lld ms\n", turn,
                             static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_turn = 0;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Counts, per sound, the times it starts playing.
class PlayCounter : public QObject
{
    Q_OBJECT

public:
    QHash<QObject*, int> starts;
    int total() const
    {
        int sum = 0;
        for (int n : starts)
            sum += n;
        return sum;
    }

public slots:
    void changed()
    {
        if (sender()->property("playing").toBool())
            ++starts[sender()];
    }
};

} // namespace

class TestReaderFlips : public QObject, private ReaderRig
{
    Q_OBJECT

private slots:
    void initTestCase() { registerTypes(); }
    void init() { load(); }
    void cleanup() { unload(); }
    void fiveHundredTurnsByButton();
    void turnsBetweenNarratedSpreads();
};

void TestReaderFlips::fiveHundredTurnsByButton()
{
    makeBook(3);
    openReader();

    PlayCounter counter;
    QList<QObject*> sounds;
    for (int i = 1; i <= 4; ++i) {
        QObject* sound = reader()->findChild<QObject*>(QStringLiteral("readerFlipSound%1").arg(i));
        QVERIFY(sound);
        QCOMPARE(sound->property("source").toString(), QStringLiteral("qrc:/files/sound/Flipping_sound_%1.wav").arg(i));
        sounds << sound;
        QVERIFY(connect(sound, SIGNAL(playingChanged()), &counter, SLOT(changed())));
    }

    // The first turn may meet a sound server (or its absence) for the first time; from the second on
    // a turn logs nothing.
    navigate(QStringLiteral("readerNaviForward"), 1);
    QCOMPARE(counter.total(), 1);
    MessageLog log;

    const int turns = 500;
    const int lastPage = 3; // the back cover of a book of three spreads
    TurnWatchdog watchdog(std::chrono::milliseconds(5000));
    QElapsedTimer clock;
    clock.start();
    bool forward = true;
    for (int turn = 2; turn <= turns; ++turn) {
        if (page() == lastPage)
            forward = false;
        else if (page() == 0)
            forward = true;
        const int target = page() + (forward ? 1 : -1);
        QQuickItem* button =
            scene->item(forward ? QStringLiteral("readerNaviForward") : QStringLiteral("readerNaviBack"));
        QTRY_VERIFY(button->isEnabled() && !locked());
        const int before = counter.total();
        watchdog.started(turn);
        scene->click(button);
        QTRY_VERIFY(locked());
        // One sound per turn, started when the turn starts.
        QCOMPARE(counter.total(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!locked(), 5000);
        watchdog.ended();
        QCOMPARE(page(), target);
    }
    const QStringList logged = log.lines();
    qInfo("%d turns in %lld ms", turns - 1, static_cast<long long>(clock.elapsed()));

    // All four sounds took their part. No turn logged anything: without a sound server, the only
    // lines are the audio module's own attempts to reach one as the sounds look for a device, not
    // lines of the turns.
    for (QObject* sound : sounds)
        QVERIFY2(counter.starts.value(sound) > 0, qPrintable(sound->objectName()));
    const QStringList perTurn =
        logged.filter(QRegularExpression(QStringLiteral("^(?!PulseAudioService: pa_context_connect\\(\\) failed$)")));
    QVERIFY2(perTurn.isEmpty(), qPrintable(perTurn.mid(0, 5).join('\n')));
}

// A WAV file of `samples` silent 16-bit mono samples at 8 kHz.
static QByteArray silentWav(int samples)
{
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 data = quint32(samples) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    wav.append(QByteArray(int(data), '\0'));
    return wav;
}

// Every spread narrated: a turn from one narrated spread to the next gives the reader's narration
// player the new spread's sound without building or stopping a media pipeline on the GUI thread
// (its status stays "no media" until the narration is played), and no turn hangs; the narration
// button then plays the sound of the spread in view.
void TestReaderFlips::turnsBetweenNarratedSpreads()
{
    const int spreads = 4;
    makeBook(spreads);
    QTemporaryDir sounds;
    QVERIFY(sounds.isValid());
    for (int row = 0; row < spreads; ++row) {
        const QString path = sounds.filePath(QStringLiteral("озвучка #%1.wav").arg(row));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(silentWav(4000 + 800 * row));
        file.close();
        QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, row));
        QCOMPARE(activeRow(), row);
        model()->setSound(LocalUrl::fromPath(path));
        QVERIFY(!model()->slideList().at(row).soundUrl.isEmpty());
    }
    QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, 0));
    openReader();
    QObject* narration = reader()->findChild<QObject*>(QStringLiteral("readerNarration"));
    QVERIFY(narration);
    const int noMedia = 1; // QMediaPlayer::NoMedia, as the QML Audio type reports it
    const auto soundInView = [this] { return model()->slideList().at(activeRow()).soundUrl; };

    const int turns = 60;
    TurnWatchdog watchdog(std::chrono::milliseconds(5000));
    bool forward = true;
    for (int turn = 1; turn <= turns; ++turn) {
        if (page() == spreads - 1)
            forward = false;
        else if (page() == 0)
            forward = true;
        QQuickItem* button =
            scene->item(forward ? QStringLiteral("readerNaviForward") : QStringLiteral("readerNaviBack"));
        QTRY_VERIFY(button->isEnabled() && !locked());
        watchdog.started(turn);
        scene->click(button);
        QTRY_VERIFY(locked());
        QTRY_VERIFY_WITH_TIMEOUT(!locked(), 5000);
        watchdog.ended();
        const QString where = QStringLiteral("turn %1, page %2").arg(turn).arg(page());
        QVERIFY2(reader()->property("hasSound").toBool(), qPrintable(where));
        QVERIFY2(narration->property("source").toUrl() == soundInView(), qPrintable(where));
        QVERIFY2(narration->property("status").toInt() == noMedia, qPrintable(where));
    }

    const QUrl expected = soundInView();
    QQuickItem* play = scene->item(QStringLiteral("readerNaviSound"));
    QVERIFY(play && play->isEnabled());
    scene->click(play);
    QTRY_VERIFY_WITH_TIMEOUT(narration->property("status").toInt() != noMedia, 5000);
    QCOMPARE(narration->property("source").toUrl(), expected);
}

QTEST_MAIN(TestReaderFlips)
#include "tst_readerflips.moc"
