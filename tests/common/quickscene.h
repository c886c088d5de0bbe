#pragma once

// A QML window test scene in a real window: the scene file comes from the resources next to the
// program's own QML, items are found by object name, input goes to the window as mouse events and
// pixels are read from a grab of the window.

#include "grabfolder.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

class QuickScene
{
public:
    QuickScene() { view.setResizeMode(QQuickView::SizeViewToRootObject); }

    QQmlContext* context() { return view.rootContext(); }

    // Two frames drawn after the call: what the events sent before it set going through the event
    // loop (queued calls, Qt.callLater, bindings, transitions' first steps) has been handled by then.
    // The positive sign after an event that must change nothing.
    bool framesDrawn(int count = 2)
    {
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        for (int i = 0; i < count; ++i) {
            view.update();
            const int before = swapped.count();
            if (!QTest::qWaitFor([&] { return swapped.count() > before; }, 10000))
                return false;
        }
        return true;
    }
    QQmlEngine* engine() { return view.engine(); }
    // Publishes an object in the scene's context; do it before load().
    void publish(const QString& name, QObject* object) { context()->setContextProperty(name, object); }

    bool load(const QString& scene)
    {
        view.setSource(QUrl(QStringLiteral("qrc:/") + scene));
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError& error : view.errors())
                qWarning() << error.toString();
            return false;
        }
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // The scene in a frameless window at a known place on the screen, for scenes that work in
    // screen coordinates.
    bool load(const QString& scene, QPoint position)
    {
        view.setFlags(Qt::FramelessWindowHint);
        view.setPosition(position);
        return load(scene);
    }

    QQuickItem* root() const { return view.rootObject(); }

    // By object name, among QObject children and the visual tree (a Repeater's items have no
    // QObject parent), popups in the window's overlay included; failing that, anywhere among the
    // root object's QObject descendants (the inside of a closed popup).
    template <typename T = QQuickItem>
    T* item(const QString& name, QQuickItem* from = nullptr) const
    {
        QObject* found = find(from ? from : view.contentItem(), name);
        if (!found && !from && root())
            found = root()->findChild<QObject*>(name);
        return qobject_cast<T*>(found);
    }

    static QObject* find(QQuickItem* from, const QString& name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        if (QObject* child = from->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
            return child;
        for (QQuickItem* child : from->childItems()) {
            if (QObject* found = find(child, name))
                return found;
        }
        return nullptr;
    }

    // The centre of an item, or a point relative to its top-left corner, in window coordinates.
    static QPoint at(QQuickItem* item, QPointF local = QPointF(-1, -1))
    {
        if (local.x() < 0)
            local = QPointF(item->width() / 2, item->height() / 2);
        return item->mapToScene(local).toPoint();
    }

    void click(QQuickItem* item, QPointF local = QPointF(-1, -1))
    {
        QVERIFY2(item, "no item to click");
        QTest::mouseClick(&view, Qt::LeftButton, {}, at(item, local));
    }

    // As a user with a mouse: the pointer moves there first, then presses and releases.
    void moveAndClick(QPoint point)
    {
        QTest::mouseMove(&view, point);
        QTest::mouseClick(&view, Qt::LeftButton, {}, point);
    }
    void moveAndClick(QQuickItem* item)
    {
        QVERIFY2(item, "no item to click");
        moveAndClick(at(item));
    }

    // A press, moves in steps to each point in turn, and a release at the last one.
    void drag(QPoint from, const QList<QPoint>& through, int holdMs = 0)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        if (holdMs > 0)
            QTest::qWait(holdMs);
        QPoint last = from;
        for (const QPoint& to : through) {
            for (int i = 1; i <= 8; ++i) {
                const QPoint step = last + (to - last) * i / 8;
                QTest::mouseMove(&view, step, 5);
            }
            last = to;
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, last, 5);
    }

    void drag(QPoint from, QPoint to) { drag(from, QList<QPoint>{to}); }

    // Typed text, one key press per character, Cyrillic included.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QImage grab()
    {
        QTest::qWait(50);
        return view.grabWindow();
    }

    // Keeps a grab for a person to look at, under the build folder's "screens".
    QImage screenshot(const QString& name)
    {
        const QImage image = grab();
        const QString folder = grabFolder(QStringLiteral("screens"));
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    // Channels within `tolerance`.
    static bool near(QColor a, QColor b, int tolerance = 6)
    {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
               qAbs(a.blue() - b.blue()) <= tolerance;
    }

    // How many pixels of two pictures are not near each other; all of them when the sizes differ.
    static int differingPixels(const QImage& a, const QImage& b, int tolerance = 0)
    {
        if (a.size() != b.size())
            return qMax(a.width() * a.height(), b.width() * b.height());
        int differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x)
                differing += near(a.pixelColor(x, y), b.pixelColor(x, y), tolerance) ? 0 : 1;
        }
        return differing;
    }

    QQuickView view;
};
