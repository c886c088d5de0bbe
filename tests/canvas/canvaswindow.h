#pragma once

// The real canvas, built by the QML engine, shown in a window under Xvfb. Input goes through the
// window (mouse, touch, platform touch cancel) and results are read from grabs of the window.

#include "canvasdriver.h"
#include "canvasqml.h"
#include "imagelayer.h"
#include "paintcanvas.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTouchDevice>
#include <qpa/qwindowsysteminterface.h>
#include <QtTest>

namespace CanvasWindow {

const QSize kPage(1148, 811);
// The window's own colour, which no background or brush of the tests uses: wherever the canvas
// leaves the page transparent, grabs show it.
const QColor kWindowColour(255, 0, 255);

class Window
{
public:
    explicit Window(QSize page = kPage)
    {
        static const bool registered = [] {
            registerCanvasQmlTypes();
            return true;
        }();
        Q_UNUSED(registered);
        QQmlComponent component(view.engine());
        component.setData(QByteArrayLiteral("import QtQuick 2.15\n"
                                            "import PaintCanvas 1.0\n"
                                            "PaintCanvas {}\n"),
                          QUrl());
        QObject* root = component.beginCreate(view.rootContext());
        canvas = qobject_cast<PaintCanvas*>(root);
        if (canvas) {
            canvas->setSize(page);
            component.completeCreate();
            view.setContent(QUrl(), nullptr, canvas);
        }
        view.setColor(kWindowColour);
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.resize(page);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
        touch = device();
    }

    bool ready() const { return canvas && exposed; }

    // An empty inner spread with the classic brush in `colour`.
    void emptySpreadWithBrush(QColor colour = Qt::red, double size = 30)
    {
        QList<QPointer<ImageLayer>> none;
        canvas->loadSlide(none, QUrl(), 2, 4);
        canvas->setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
        canvas->setActiveTool(QStringLiteral("brush"));
        canvas->setColor(colour);
        canvas->setBrushSize(size);
    }

    void press(QPoint p) { QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, p); }
    // A pointer that moves, as a real one does, at most once a millisecond by the events' clock,
    // which the brush engine takes its time from: it takes points within the same millisecond a
    // tenth of a second apart, so a burst of them would draw a stroke seconds long.
    void move(QPoint p) { QTest::mouseMove(&view, p, 2); }
    void release(QPoint p) { QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, p); }
    // The points between `from` and `to`, `from` excluded, in `steps` even steps.
    static QList<QPoint> path(QPoint from, QPoint to, int steps = 25)
    {
        QList<QPoint> points;
        for (int i = 1; i <= steps; ++i)
            points << from + (to - from) * i / steps;
        return points;
    }
    void drag(QPoint from, QPoint to)
    {
        press(from);
        for (const QPoint& p : path(from, to))
            move(p);
        release(to);
    }

    QTest::QTouchEventSequence fingers() { return QTest::touchEvent(&view, touch); }
    void cancelTouch() { QWindowSystemInterface::handleTouchCancelEvent(&view, touch); }

    QImage grab()
    {
        QCoreApplication::processEvents();
        return view.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    QQuickView view;
    PaintCanvas* canvas = nullptr;
    QTouchDevice* touch = nullptr;
    bool exposed = false;

private:
    static QTouchDevice* device()
    {
        static QTouchDevice* created = QTest::createTouchDevice();
        return created;
    }
};

// Colours within a few units per channel (scaling and JPEG leave small differences).
inline bool near(QColor a, QColor b, int tolerance = 10)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Whether any pixel within `radius` of `p` is strongly red (the brush colour of the tests).
inline bool redNear(const QImage& image, QPoint p, int radius = 4)
{
    for (int y = p.y() - radius; y <= p.y() + radius; ++y) {
        for (int x = p.x() - radius; x <= p.x() + radius; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                return true;
        }
    }
    return false;
}

using CanvasDriver::opaquePixels;

} // namespace CanvasWindow
