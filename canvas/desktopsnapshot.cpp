/*
 * Paints a held picture of the desktop behind a window's content. take() hides the window and
 * starts a timer, capture() then holds the picture and shows the window again, and release() lets
 * it go. m_ready gates the painting between these steps.
 */
#include "desktopsnapshot.h"

#include "desktopcapture.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTimer>

DesktopSnapshot::DesktopSnapshot(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

void DesktopSnapshot::paint(QPainter* painter)
{
    const QImage snapshot = DesktopCapture::heldSnapshot();
    if (!m_ready || snapshot.isNull())
        return;
    // The item covers the window, which covers the screen: item point = screen point.
    const QPointF origin = mapToGlobal(QPointF(0, 0));
    painter->drawImage(QRectF(0, 0, width(), height()), snapshot, QRectF(origin, QSizeF(width(), height())));
}

void DesktopSnapshot::take()
{
    // A second call during the wait would schedule another capture.
    if (m_taking)
        return;
    m_taking = true;
    if (m_ready) {
        m_ready = false;
        emit readyChanged();
    }
    QQuickWindow* own = window();
    if (own)
        own->setVisible(false);
    QTimer::singleShot(redrawDelayMs, this, &DesktopSnapshot::capture);
}

void DesktopSnapshot::capture()
{
    DesktopCapture::holdSnapshot();
    if (QQuickWindow* own = window()) {
        own->setVisible(true);
        own->raise();
    }
    m_taking = false;
    // Set only once the picture is held, so readyChanged handlers can rely on it.
    m_ready = true;
    update();
    emit readyChanged();
}

void DesktopSnapshot::release()
{
    DesktopCapture::releaseSnapshot();
    if (m_ready) {
        m_ready = false;
        emit readyChanged();
    }
    update();
}
