// Long decodes the user waits for: off the GUI thread, the window drawing, the busy popup after 200 ms.

#include "paintcanvas.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

namespace {

// A decode shorter than this shows no busy popup.
constexpr int kBusyDelayMs = 200;

} // namespace

void PaintCanvas::setDecoding(bool decoding)
{
    if (decoding == m_decoding)
        return;
    m_decoding = decoding;
    emit decodingChanged();
}

void PaintCanvas::waitForDecoding(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread() || QThread::currentThread() != thread()) {
        work();
        return;
    }
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QTimer busyDelay;
    busyDelay.setSingleShot(true);
    connect(&busyDelay, &QTimer::timeout, this, [this] { setDecoding(true); });
    ++decodesWaiting;
    busyDelay.start(kBusyDelayMs);
    watcher.setFuture(QtConcurrent::run(work));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    watcher.waitForFinished();
    busyDelay.stop();
    if (--decodesWaiting == 0)
        setDecoding(false);
}
