#include "pagegrabber.h"

#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

constexpr int pollIntervalMs = 100;
// About three seconds for a page whose picture never changes after loading.
constexpr int settlingPolls = 30;

} // namespace

PageGrabber::PageGrabber(const QString& url, int timeLimitMs) : m_url(url)
{
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(timeLimitMs);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] { finish(QImage()); });
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &PageGrabber::onPoll);
}

PageGrabber::~PageGrabber()
{
    release();
}

void PageGrabber::start()
{
    m_view = new QWebEngineView;
    // Off the record: the pages of links keep no cookies or storage beyond the run. It lives as long
    // as the process, since a page may still be loading when the application object goes.
    static QWebEngineProfile* const privateProfile = new QWebEngineProfile;
    m_view->setPage(new QWebEnginePage(privateProfile, m_view));
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    QScreen* screen = m_view->screen();
    m_view->resize(screen ? screen->size() : QSize(1920, 1080));
    m_view->show();
    connect(m_view, &QWebEngineView::loadFinished, this, &PageGrabber::onLoadFinished);
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this, [this] { finish(QImage()); });
    m_timeLimit.start();
    m_view->load(QUrl(m_url, QUrl::TolerantMode));
}

void PageGrabber::onLoadFinished(bool ok)
{
    // Later loads (redirects, scripted navigation) do not count: the first result decides.
    disconnect(m_view, &QWebEngineView::loadFinished, this, &PageGrabber::onLoadFinished);
    m_timeLimit.stop();
    if (!ok) {
        finish(QImage());
        return;
    }
    m_unpainted = m_view->grab().toImage();
    m_poll.start();
}

void PageGrabber::onPoll()
{
    if (!m_view) {
        finish(QImage());
        return;
    }
    const QImage shot = m_view->grab().toImage();
    const bool painted = shot != m_unpainted;
    if ((painted && shot == m_previous) || ++m_polls >= settlingPolls) {
        finish(shot);
        return;
    }
    m_previous = shot;
}

void PageGrabber::finish(const QImage& page)
{
    if (m_done)
        return;
    release();
    emit finished(page);
    deleteLater();
}

void PageGrabber::abandon()
{
    if (m_done)
        return;
    release();
    deleteLater();
}

void PageGrabber::release()
{
    m_done = true;
    m_timeLimit.stop();
    m_poll.stop();
    if (m_view) {
        m_view->disconnect(this);
        m_view->page()->disconnect(this);
        m_view->stop();
        m_view->deleteLater();
        m_view = nullptr;
    }
}
