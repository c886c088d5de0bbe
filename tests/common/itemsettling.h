#pragma once

// Items that move into their places with an animation (a grid's tiles, a window sliding in) are
// pressed once they are still: their place in the window the same over two looks a frame apart.
// A fixed pause in place of this clicks beside them on a loaded machine, where the animation ends
// late.

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>

inline bool waitStill(QQuickItem* item, int timeoutMs = 10000)
{
    QPointer<QQuickItem> watched(item);
    QElapsedTimer clock;
    clock.start();
    const auto place = [&watched] {
        return watched ? QRectF(watched->mapToScene(QPointF(0, 0)), watched->size()) : QRectF();
    };
    QRectF last = place();
    int stillLooks = 0;
    while (watched && clock.elapsed() < timeoutMs) {
        QTest::qWait(40);
        const QRectF now = place();
        stillLooks = now == last ? stillLooks + 1 : 0;
        if (stillLooks >= 2)
            return true;
        last = now;
    }
    return false;
}
