#pragma once

// The reader in a real window over the real canvas, page panel, book model and video player, and
// the helpers its tests share. Every spread is painted with one colour per half and a black band
// along the spine edge of each half (readercolours.h), so a grab tells which half of which spread
// shows where, and which way round.

#include "bookfixture.h"
#include "canvasqml.h"
#include "pagegeometry.h"
#include "projectqml.h"
#include "quickscene.h"
#include "readercolours.h"
#include "startup.h"

#include <QPainter>
#include <QtTest>

using namespace BookFixture;

class ReaderRig
{
public:
    static void registerTypes()
    {
        Startup::applyQt3DSettings();
        registerCanvasQmlTypes();
        registerProjectQmlTypes();
    }

    void load()
    {
        clearTree();
        scene = new QuickScene;
        scene->context()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
        scene->context()->setContextProperty(QStringLiteral("initialFileToOpen"), QUrl());
        QVERIFY(scene->load(QStringLiteral("ReaderScene.qml")));
        QVERIFY(reader() && panel() && model() && canvas());
        QVERIFY(sheet());
    }

    void unload()
    {
        delete scene;
        scene = nullptr;
        paths()->usedMediaFiles().clear();
    }

    QQuickItem* reader() { return scene->item(QStringLiteral("reader")); }
    QQuickItem* panel() { return scene->item(QStringLiteral("leftMenu")); }
    PaintCanvas* canvas() { return scene->item<PaintCanvas>(QStringLiteral("canvas")); }
    SlideModel* model() { return qobject_cast<SlideModel*>(panel()->property("slideModel").value<QObject*>()); }
    // The 3-D scene's nodes hang below the Scene3D's root entity, not below the items.
    QObject* sceneRoot() { return scene->item(QStringLiteral("readerScene"))->property("entity").value<QObject*>(); }
    PageGeometry* sheet() { return sceneRoot()->findChild<PageGeometry*>(QStringLiteral("sheetGeometry")); }
    QObject* entity(const char* name) { return sceneRoot()->findChild<QObject*>(QString::fromLatin1(name)); }
    int page() { return reader()->property("currentPage").toInt(); }
    bool locked() { return reader()->property("isLock").toBool(); }
    bool busy() { return scene->item<QObject>(QStringLiteral("busyPopup"))->property("opened").toBool(); }
    int activeRow() { return BookFixture::activeRow(*model()); }
    // Window point of a canvas point.
    QPoint onCanvas(QPointF p) { return canvas()->mapToScene(p).toPoint(); }

    // From `fromX` (past the page panel when it shows) to the right.
    QStringList middleRow(const QString& shot, int fromX = 200)
    {
        return ReaderColours::runs(scene->screenshot(shot), 540, fromX, 1720);
    }

    // A book of `count` spreads, each holding its coloured picture as its one layer.
    void makeBook(int count)
    {
        for (int row = 1; row < count; ++row)
            QMetaObject::invokeMethod(panel(), "addNewSlide");
        QCOMPARE(model()->rowCount(), count);
        const QSize size(int(canvas()->width()), int(canvas()->height()));
        for (int row = 0; row < count; ++row) {
            QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, row));
            QCOMPARE(activeRow(), row);
            auto* layer =
                placed(new ImageLayer(size), QRectF(QPointF(0, 0), size), ReaderColours::spreadPicture(size, row));
            QList<QPointer<ImageLayer>> list{layer};
            const Slide& slide = model()->slideList().at(row);
            canvas()->loadSlide(list, slide.backgroundUrl, slide.id, slide.backgroundId);
        }
    }
    void openReader()
    {
        QMetaObject::invokeMethod(reader(), "open");
        QTRY_VERIFY(reader()->isVisible());
        QTRY_VERIFY(!busy());
    }
    // The reader open on a book of `count` spreads, turned forward by button to `page`.
    void openAt(int count, int page)
    {
        makeBook(count);
        openReader();
        for (int p = 1; p <= page; ++p)
            navigate(QStringLiteral("readerNaviForward"), p);
    }
    // The held pointer moved from `from` to `to` in ten steps.
    void dragTo(QPoint from, QPoint to)
    {
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&scene->view, from + (to - from) * i / 10, 10);
    }
    // The running test row's tag, fit for a file name.
    static QString rowTag()
    {
        return QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    // Turns with a navigation button and waits until the turn has ended.
    void navigate(const QString& button, int expectedPage)
    {
        QQuickItem* item = scene->item(button);
        QVERIFY(item && item->isEnabled());
        scene->click(item);
        QTRY_VERIFY(locked());
        QTRY_VERIFY_WITH_TIMEOUT(!locked(), 10000);
        QCOMPARE(page(), expectedPage);
    }

    QuickScene* scene = nullptr;
};
