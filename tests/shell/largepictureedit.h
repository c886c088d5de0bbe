#pragma once

// An edit of a 75-megapixel picture in the program's own editor screen, up to the press of Accept,
// shared by the image editor's test and its benchmark: the picture (10000 x 7500, left half red,
// right half blue) as the page's only layer, shown small as an inserted picture is, picked by a
// click on the page, the image editor opened on it by the layer menu's edit action, and its hue
// slider moved to 0.3 (red turns green-yellow).

#include "halfpictures.h"
#include "imagelayer.h"
#include "paintcanvas.h"
#include "shellwindow.h"

#include <QPointer>

class LargePictureEdit
{
public:
    static QSize size() { return QSize(10000, 7500); }
    // Where the layer lies on the page.
    static QRectF rect() { return QRectF(20, 20, 240, 180); }

    // Everything up to the press of Accept; empty when it went well, else what failed.
    QString prepare(ShellWindow& shell)
    {
        canvas = qobject_cast<PaintCanvas*>(shell.item(QStringLiteral("paintCanvas")));
        editor = shell.item(QStringLiteral("imageEditor"));
        popup = shell.window->findChild<QObject*>(QStringLiteral("loadingPopup"));
        if (!canvas || !editor || !popup)
            return QStringLiteral("the editor screen lacks its canvas, image editor or busy popup");
        layer = new ImageLayer(halves(size(), Qt::red, Qt::blue));
        layer->setRect(rect());
        QList<QPointer<ImageLayer>> layers{layer.data()};
        canvas->loadSlide(layers, QUrl(), 2, 4);
        if (!QTest::qWaitFor([this] { return canvas->property("selectionMode").toBool(); }, 10000))
            return QStringLiteral("the page did not take the layer");
        shell.click(canvas->mapToScene(rect().topLeft() + QPointF(40, 60)).toPoint());
        if (!QTest::qWaitFor([this] { return canvas->selection().size() == 1 && canvas->selection().first() == layer; },
                             10000))
            return QStringLiteral("the layer was not selected");
        shell.eval(QStringLiteral("layer_transform.menuClicked('edit')"));
        if (!QTest::qWaitFor([this] { return editor->opacity() == 1.0 && !popup->property("visible").toBool(); },
                             120000))
            return QStringLiteral("the editor did not open");
        QQuickItem* hue = ShellWindow::findItem(editor, QStringLiteral("hueSlider"));
        accept = ShellWindow::findItem(editor, QStringLiteral("acceptButton"));
        if (!hue || !accept)
            return QStringLiteral("the editor lacks its hue slider or accept button");
        hue->setProperty("value", 0.3);
        if (!shell.framesDrawn())
            return QStringLiteral("the window drew no frame after the slider moved");
        before = layer->image().cacheKey();
        return QString();
    }

    // The edit is in the layer, the editor has gone and the busy popup with it.
    bool handedOver() const
    {
        return layer && layer->image().cacheKey() != before && !editor->isVisible() &&
               !popup->property("visible").toBool();
    }

    PaintCanvas* canvas = nullptr;
    QQuickItem* editor = nullptr;
    QObject* popup = nullptr;
    QQuickItem* accept = nullptr;
    QPointer<ImageLayer> layer;
    qint64 before = 0;
};
