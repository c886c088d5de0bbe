#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWebEngineView;

// Loads a web page in an off-screen browser view of the screen's size and grabs its picture once
// the page has painted: the view has not composed a frame yet when it reports the load as
// finished, so the grab waits until the view's picture differs from what it showed then and holds
// still for one poll (a page that never changes is taken after a settling time). A page that fails,
// whose renderer dies or that does not finish loading within the time limit gives a null picture.
//
// The grabber and its view have no parent: both are released with deleteLater() once the result is
// out, never inside one of the view's own signals. abandon() releases them without a result, for a
// receiver that no longer exists.
class PageGrabber : public QObject
{
    Q_OBJECT

public:
    PageGrabber(const QString& url, int timeLimitMs);
    ~PageGrabber() override;

    void start();

public slots:
    void abandon();

signals:
    // Emitted once: the page's picture, or a null picture when the page could not be had.
    void finished(QImage page);

private:
    void onLoadFinished(bool ok);
    void onPoll();
    void finish(const QImage& page);
    void release();

    QString m_url;
    QPointer<QWebEngineView> m_view;
    QTimer m_timeLimit;
    QTimer m_poll;
    QImage m_unpainted;
    QImage m_previous;
    int m_polls = 0;
    bool m_done = false;
};
