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
    // lines are the sound module's own attempts to reach one, which come with its clock (a few every
    // 30 s), not with the turns.
    for (QObject* sound : sounds)
        QVERIFY2(counter.starts.value(sound) > 0, qPrintable(sound->objectName()));
    const QStringList perTurn =
        logged.filter(QRegularExpression(QStringLiteral("^(?!PulseAudioService: pa_context_connect\\(\\) failed$)")));
    QVERIFY2(perTurn.isEmpty(), qPrintable(perTurn.mid(0, 5).join('\n')));
}

QTEST_MAIN(TestReaderFlips)
#include "tst_readerflips.moc"
