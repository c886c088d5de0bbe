#include "canvasqml.h"
#include "halfpictures.h"
#include "imagelayer.h"
#include "largepictureedit.h"
#include "paintcanvas.h"
#include "poolhold.h"
#include "quickscene.h"
#include "shellwindow.h"
#include "toolsqml.h"
#include "veskimage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtTest>

// The image editor window over the real canvas, in a real window, and in the program's own editor
// screen: events go to the window and pixels come from grabs.

namespace {

const QColor kViewer(0xE0, 0xE0, 0xE0);

} // namespace

class TestImageEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsThePicture();
    void sliderDragBackRecordsNothing();
    void acceptAfterCropKeepsTheCrop();
    void crossChangesNothing();
    void wandRemovesTheClickedColour();
    void cropFrameKeepsItsSize();
    void undoRedoButtons();

private:
    void open();
    void closeWith(const char* button);
    QPoint viewer(QPointF local) { return QuickScene::at(scene->item("vimg"), local); }
    QColor pixel(const QImage& grab, QPoint p) { return grab.pixelColor(p); }

    QuickScene* scene = nullptr;
    PaintCanvas* canvas = nullptr;
    QQuickItem* editor = nullptr;
    VeskImage* vimg = nullptr;
    ImageLayer* layer = nullptr;
};

void TestImageEditor::initTestCase()
{
    registerToolsQmlTypes();
    registerCanvasQmlTypes();
}

void TestImageEditor::init()
{
    scene = new QuickScene;
    QVERIFY(scene->load(QStringLiteral("EditorScene.qml")));
    canvas = scene->item<PaintCanvas>("canvas");
    editor = scene->item("editor");
    vimg = scene->item<VeskImage>("vimg");
    QVERIFY(canvas && editor && vimg);

    // One 200x100 picture, red on the left, blue on the right, selected.
    layer = new ImageLayer(halves(QSize(200, 100), Qt::red, Qt::blue));
    layer->setRect(QRectF(300, 300, 200, 100));
    QList<QPointer<ImageLayer>> layers{layer};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    canvas->setSelectionMode(true);
    canvas->selectLayersByRect(QRectF(400, 350, 0, 0), false);
    QCOMPARE(canvas->selectedLayersSize(), 1);
}

void TestImageEditor::cleanup()
{
    delete scene;
    scene = nullptr;
}

void TestImageEditor::open()
{
    QMetaObject::invokeMethod(scene->root(), "openEditor");
    QTRY_COMPARE(editor->opacity(), 1.0);
    QVERIFY(editor->isVisible());
}

void TestImageEditor::closeWith(const char* button)
{
    scene->click(scene->item(button));
    QTRY_VERIFY(!editor->isVisible());
}

void TestImageEditor::showsThePicture()
{
    open();
    QCOMPARE(vimg->sourceSize(), QSize(200, 100));
    // 200x100 in 381x220: 381x190 from y 15.
    const QImage grab = scene->screenshot(QStringLiteral("image_editor"));
    QVERIFY(QuickScene::near(pixel(grab, viewer(QPointF(50, 110))), Qt::red));
    QVERIFY(QuickScene::near(pixel(grab, viewer(QPointF(330, 110))), Qt::blue));
    QVERIFY(QuickScene::near(pixel(grab, viewer(QPointF(50, 5))), kViewer));
    QCOMPARE(editor->width(), 919.0);
    QCOMPARE(editor->height(), 525.0);
}

void TestImageEditor::sliderDragBackRecordsNothing()
{
    open();
    QQuickItem* slider = scene->item("alphaSlider");
    // The row's slider: from 0, its handle at the left end.
    const QPoint start = QuickScene::at(slider, QPointF(8, 10));
    const QPoint middle = start + QPoint(115, 0);

    QTest::mousePress(&scene->view, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(&scene->view, start + (middle - start) * i / 8, 5);
    QVERIFY(vimg->alpha() > 0.3);
    // Half transparent over the grey viewer while the drag lasts.
    const QColor during = pixel(scene->grab(), viewer(QPointF(50, 110)));
    QVERIFY2(during.green() > 60 && during.red() > 200, qPrintable(during.name()));
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(&scene->view, middle + (start - middle) * i / 8, 5);
    QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, start, 5);
    QCOMPARE(vimg->alpha(), 0.0);
    QCOMPARE(vimg->history().entries().size(), 1);

    scene->drag(start, {middle});
    QCOMPARE(vimg->history().entries().size(), 2);
    QVERIFY(scene->item("undoButton")->isEnabled());
}

void TestImageEditor::acceptAfterCropKeepsTheCrop()
{
    open();
    scene->click(scene->item("cutButton"));
    QVERIFY(editor->property("cutImageMode").toBool());
    QQuickItem* frame = scene->item("cropArea");
    QTRY_VERIFY(frame->isVisible());
    QCOMPARE(QRectF(frame->x(), frame->y(), frame->width(), frame->height()), QRectF(103, 25, 174, 169));

    // Dark outside the frame, the picture itself inside it.
    const QImage grab = scene->screenshot(QStringLiteral("image_editor_crop"));
    const QColor outside = pixel(grab, viewer(QPointF(40, 110)));
    QVERIFY2(outside.red() < 160 && outside.red() > 90, qPrintable(outside.name()));
    QVERIFY(QuickScene::near(pixel(grab, viewer(QPointF(120, 110))), Qt::red));

    scene->click(scene->item("scissorsButton"));
    // (103, 25, 174, 169) over 381x190 from y 15, scale 200/381 and 100/190: (54, 5, 91, 89).
    QCOMPARE(vimg->picture().size(), QSize(91, 89));

    const int states = canvas->actionHistory().stateCount();
    closeWith("acceptButton");
    QCOMPARE(layer->image().size(), QSize(91, 89));
    QCOMPARE(layer->image().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(layer->image().pixelColor(90, 88), QColor(Qt::blue));
    QCOMPARE(canvas->actionHistory().stateCount(), states + 1);
    // The editor is empty again, its modes off.
    QVERIFY(vimg->picture().isNull());
    QVERIFY(!editor->property("cutImageMode").toBool());
}

void TestImageEditor::crossChangesNothing()
{
    open();
    scene->click(scene->item("horizontalMirrorButton"));
    scene->click(scene->item("cutButton"));
    scene->click(scene->item("scissorsButton"));
    QCOMPARE(vimg->history().entries().size(), 3);
    const QUuid id = layer->uuid();
    const int states = canvas->actionHistory().stateCount();
    closeWith("closeButton");
    QCOMPARE(layer->image(), halves(QSize(200, 100), Qt::red, Qt::blue));
    QCOMPARE(layer->uuid(), id);
    QCOMPARE(canvas->actionHistory().stateCount(), states);
}

void TestImageEditor::wandRemovesTheClickedColour()
{
    open();
    scene->click(scene->item("wandButton"));
    QVERIFY(editor->property("removeColorMode").toBool());
    // Over the picture the wand shows as the item's own cursor, nothing application-wide.
    QTest::mouseMove(&scene->view, viewer(QPointF(200, 110)));
    QTRY_COMPARE(vimg->bitmapCursor(), QStringLiteral(":/files/cs_wand.png"));
    QCOMPARE(vimg->cursor().shape(), Qt::BitmapCursor);
    QVERIFY(!QGuiApplication::overrideCursor());

    // Mirrored, the blue half shows on the left: clicking it removes blue.
    scene->click(scene->item("horizontalMirrorButton"));
    QVERIFY(!editor->property("removeColorMode").toBool());
    scene->click(scene->item("wandButton"));
    scene->click(scene->item("vimg"), QPointF(50, 110));
    QCOMPARE(vimg->history().entries().size(), 3);
    const QImage grab = scene->screenshot(QStringLiteral("image_editor_wand"));
    QVERIFY(QuickScene::near(pixel(grab, viewer(QPointF(50, 110))), kViewer));
    QVERIFY(QuickScene::near(pixel(grab, viewer(QPointF(330, 110))), Qt::red));

    // Leaving wand mode takes its cursor away; no override cursor is left behind.
    scene->click(scene->item("wandButton"));
    QVERIFY(!editor->property("removeColorMode").toBool());
    QCOMPARE(vimg->bitmapCursor(), QString());
    QCOMPARE(vimg->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!QGuiApplication::overrideCursor());

    // Baked as shown: mirrored, the removed blue on the left.
    closeWith("acceptButton");
    QCOMPARE(layer->image().pixelColor(10, 50).alpha(), 0);
    QCOMPARE(layer->image().pixelColor(150, 50), QColor(Qt::red));
}

void TestImageEditor::cropFrameKeepsItsSize()
{
    open();
    scene->click(scene->item("cutButton"));
    QQuickItem* frame = scene->item("cropArea");
    struct Case
    {
        const char* corner;
        QPoint move;
        QRectF expected;
    };
    // From (103, 25, 174, 169); the smallest size is 120, the viewer 381x220.
    const Case cases[] = {
        {"cornerTopLeft", QPoint(150, 150), QRectF(157, 74, 120, 120)},
        {"cornerTopLeft", QPoint(-200, -200), QRectF(0, 0, 277, 194)},
        {"cornerTopRight", QPoint(-150, 150), QRectF(103, 74, 120, 120)},
        {"cornerTopRight", QPoint(300, -100), QRectF(103, 0, 278, 194)},
        {"cornerBottomRight", QPoint(-150, -150), QRectF(103, 25, 120, 120)},
        {"cornerBottomRight", QPoint(300, 300), QRectF(103, 25, 278, 195)},
        {"cornerBottomLeft", QPoint(150, -150), QRectF(157, 25, 120, 120)},
        {"cornerBottomLeft", QPoint(-300, 300), QRectF(0, 25, 277, 195)},
    };
    for (const Case& c : cases) {
        QMetaObject::invokeMethod(editor, "resetCropArea");
        QQuickItem* corner = scene->item(c.corner);
        const QPoint from = QuickScene::at(corner);
        scene->drag(from, {from + c.move});
        QCOMPARE(QRectF(frame->x(), frame->y(), frame->width(), frame->height()), c.expected);
    }

    // Dragged by its inside, it stays in the viewer.
    QMetaObject::invokeMethod(editor, "resetCropArea");
    const QPoint inside = QuickScene::at(frame, QPointF(40, 130));
    scene->drag(inside, {inside + QPoint(400, 400)});
    QCOMPARE(QRectF(frame->x(), frame->y(), frame->width(), frame->height()), QRectF(207, 51, 174, 169));
}

void TestImageEditor::undoRedoButtons()
{
    open();
    QQuickItem* undo = scene->item("undoButton");
    QQuickItem* redo = scene->item("redoButton");
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->opacity(), 0.5);
    scene->click(scene->item("verticalMirrorButton"));
    QVERIFY(undo->isEnabled());
    QTRY_COMPARE(undo->opacity(), 1.0);

    scene->click(undo);
    QVERIFY(!vimg->verticalMirror());
    QVERIFY(redo->isEnabled());
    scene->click(redo);
    QVERIFY(vimg->verticalMirror());

    // The reset button goes back to the picture as it came, sliders included.
    vimg->setContrast(0.5);
    QQuickItem* contrast = scene->item("contrastSlider");
    contrast->setProperty("value", 0.5);
    scene->click(scene->item("resetButton"));
    QCOMPARE(contrast->property("value").toDouble(), 0.0);
    QVERIFY(!vimg->verticalMirror());
    QCOMPARE(vimg->history().entries().size(), 1);
}

// The image editor in the program's own editor screen: opened by the layer menu's edit action on a
// layer picked by a click on the page, as a user does.
class TestImageEditorInEditorScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void acceptGoesToTheLayerItWasOpenedOn();
    void secondEditIsRefused();
    void buttonsReachableAtTheBottom();
    void largePictureShowsItIsWorking();
    void hugePictureAcceptKeepsDrawing();
    void openingLargePictureShowsItIsWorking();
    void editOutlivesAPageChange_data();
    void editOutlivesAPageChange();
    void acceptedEditOutlivesWhatComesNext_data();
    void acceptedEditOutlivesWhatComesNext();

private:
    ImageLayer* layerAt(const QRectF& rect, const QImage& picture);
    void clickLayer(ImageLayer* layer);
    QObject* selectAlone(const QImage& photograph);
    void edit();
    QQuickItem* editorItem(const char* name) { return ShellWindow::findItem(editor, QLatin1String(name)); }
    void press(const char* name) { shell->click(ShellWindow::scenePoint(editorItem(name))); }
    // The viewer's picture as the window shows it, at a point of the viewer.
    QColor viewerPixel(QPointF local)
    {
        return shell->window->grabWindow().pixelColor(ShellWindow::scenePoint(editorItem("vimg"), local));
    }

    ShellWindow* shell = nullptr;
    PaintCanvas* canvas = nullptr;
    QQuickItem* editor = nullptr;
    QPointer<ImageLayer> a;
    QPointer<ImageLayer> b;
    const QImage pictureA = halves(QSize(200, 100), Qt::red, Qt::blue);
    const QImage pictureB = halves(QSize(200, 100), Qt::green, Qt::yellow);
};

void TestImageEditorInEditorScreen::initTestCase()
{
    shell = new ShellWindow;
    QVERIFY(shell->waitInteractive());
    canvas = qobject_cast<PaintCanvas*>(shell->item(QStringLiteral("paintCanvas")));
    editor = shell->item(QStringLiteral("imageEditor"));
    QVERIFY(canvas && editor);
}

void TestImageEditorInEditorScreen::cleanupTestCase()
{
    delete shell;
}

ImageLayer* TestImageEditorInEditorScreen::layerAt(const QRectF& rect, const QImage& picture)
{
    auto* layer = new ImageLayer(picture);
    layer->setRect(rect);
    return layer;
}

// Layers A and B at the page's top left, away from the middle where the editor opens.
void TestImageEditorInEditorScreen::init()
{
    a = layerAt(QRectF(20, 20, 200, 100), pictureA);
    b = layerAt(QRectF(20, 160, 200, 100), pictureB);
    QList<QPointer<ImageLayer>> layers{a, b};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QTRY_VERIFY(canvas->property("selectionMode").toBool());
}

void TestImageEditorInEditorScreen::clickLayer(ImageLayer* layer)
{
    // A click just inside the layer's left edge, clear of the layer frame's buttons.
    shell->click(canvas->mapToScene(layer->rect().topLeft() + QPointF(30, 50)).toPoint());
    QTRY_VERIFY(!canvas->selection().isEmpty() && canvas->selection().first() == layer);
}

// A photograph shown small on the page, as an inserted picture is, as layer A alone, selected; the
// busy popup.
QObject* TestImageEditorInEditorScreen::selectAlone(const QImage& photograph)
{
    a = layerAt(QRectF(20, 20, 210, 150), photograph);
    QList<QPointer<ImageLayer>> layers{a};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    clickLayer(a);
    return shell->window->findChild<QObject*>(QStringLiteral("loadingPopup"));
}

void TestImageEditorInEditorScreen::edit()
{
    shell->eval(QStringLiteral("layer_transform.menuClicked('edit')"));
}

void TestImageEditorInEditorScreen::acceptGoesToTheLayerItWasOpenedOn()
{
    clickLayer(a);
    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    // The editor shows A (its picture comes in once scaled for the viewer): red on the left, blue on
    // the right.
    QTRY_VERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::red));

    clickLayer(b);
    QVERIFY(editor->isVisible());
    QVERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::red));
    press("horizontalMirrorButton");
    QTRY_VERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::blue));
    press("acceptButton");
    QTRY_VERIFY(!editor->isVisible());

    QCOMPARE(a->image(), pictureA.mirrored(true, false).convertToFormat(a->image().format()));
    QCOMPARE(b->image(), pictureB);
}

void TestImageEditorInEditorScreen::secondEditIsRefused()
{
    clickLayer(a);
    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    press("verticalMirrorButton");
    auto* vimg = qobject_cast<VeskImage*>(editorItem("vimg"));
    QCOMPARE(vimg->history().entries().size(), 2);

    // "Редактировать" on B while the editor is open: it keeps A, edits included.
    clickLayer(b);
    edit();
    QTest::qWait(400);
    QCOMPARE(vimg->sourceSize(), pictureA.size());
    QCOMPARE(vimg->history().entries().size(), 2);
    QVERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::red));
    QVERIFY(QuickScene::near(viewerPixel(QPointF(330, 110)), Qt::blue));

    const int states = canvas->actionHistory().stateCount();
    press("closeButton");
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(a->image(), pictureA);
    QCOMPARE(b->image(), pictureB);
    QCOMPARE(canvas->actionHistory().stateCount(), states);
}

// Dragged as far down as it goes, the editor lies over the screen's bottom bar and its own buttons
// still take the clicks.
void TestImageEditorInEditorScreen::buttonsReachableAtTheBottom()
{
    clickLayer(a);
    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    // Its background, left of the sliders' grid and under the viewer.
    const QPoint grip = ShellWindow::scenePoint(editor, QPointF(15, editor->height() - 15));
    shell->drag(grip, QPoint(grip.x(), shell->window->height() - 2));
    QVERIFY(editor->y() + editor->height() > editor->parentItem()->height() - 4);
    QQuickItem* bottomBar = shell->item(QStringLiteral("naviLayout"));
    const QRectF barRect = bottomBar->mapRectToScene(QRectF(0, 0, bottomBar->width(), bottomBar->height()));
    QVERIFY(barRect.intersects(editor->mapRectToScene(QRectF(0, 0, editor->width(), editor->height()))));

    auto* vimg = qobject_cast<VeskImage*>(editorItem("vimg"));
    press("horizontalMirrorButton");
    QVERIFY(vimg->isHistoryBack());
    press("undoButton");
    QVERIFY(!vimg->horizontalMirror());
    press("redoButton");
    QVERIFY(vimg->horizontalMirror());
    shell->window->grabWindow().save(qEnvironmentVariable("PAGEMOOR_BIN_DIR", QStringLiteral(".")) +
                                     QStringLiteral("/screens/image_editor_at_the_bottom.png"));
    press("acceptButton");
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(a->image(), pictureA.mirrored(true, false).convertToFormat(a->image().format()));
}

// A picture of 35 megapixels: accepting an edit shows the busy popup while the bake runs off the
// GUI thread (the window keeps drawing meanwhile), and the layer gets the edit.
void TestImageEditorInEditorScreen::largePictureShowsItIsWorking()
{
    const QImage large = halves(QSize(7000, 5000), Qt::red, Qt::blue);
    QObject* popup = selectAlone(large);
    QVERIFY(popup);
    auto* vimg = qobject_cast<VeskImage*>(editorItem("vimg"));

    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    QCOMPARE(vimg->sourceSize(), large.size());
    // The viewer's copy of the picture is made in the background.
    QTRY_VERIFY_WITH_TIMEOUT(!vimg->isPreparing() && !popup->property("visible").toBool(), 30000);
    QTRY_VERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::red));

    editorItem("hueSlider")->setProperty("value", 0.3);
    QSignalSpy frames(shell->window, &QQuickWindow::frameSwapped);
    press("acceptButton");
    // The window keeps drawing while the bake runs: the popup opens and its dots move.
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("visible").toBool() && vimg->isBaking(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 5 && vimg->isBaking(), 10000);
    shell->window->grabWindow().save(qEnvironmentVariable("PAGEMOOR_BIN_DIR", QStringLiteral(".")) +
                                     QStringLiteral("/screens/image_editor_baking.png"));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isVisible(), 60000);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(a->image().size(), large.size());
    // Red with a hue of 0.3 is green-yellow: its red no longer full, its green up.
    const QColor left = a->image().pixelColor(10, 10);
    QVERIFY2(left.green() > 200 && left.red() < 255, qPrintable(left.name()));
}

// A picture of 75 megapixels, its hue moved: from the press of Accept until the page shows the edit
// in the layer (the bake, the editor fading out, the hand-over to the layer and the page's first
// picture of it) the window keeps drawing, and the editor fades out whole.
void TestImageEditorInEditorScreen::hugePictureAcceptKeepsDrawing()
{
    LargePictureEdit edit;
    QCOMPARE(edit.prepare(*shell), QString());
    a = edit.layer;
    int framesDuring = 0;
    bool shown = false;
    QObject guard;
    connect(shell->window, &QQuickWindow::frameSwapped, &guard, [&] {
        if (!shown)
            ++framesDuring;
    });
    QTimer ask;
    connect(&ask, &QTimer::timeout, &guard, [this] { shell->window->update(); });
    ask.start(50);

    press("acceptButton");
    QTRY_VERIFY_WITH_TIMEOUT(edit.handedOver(), 120000);
    // The layer's left half on the page, red turned green-yellow.
    const QPoint onPage = canvas->mapToScene(LargePictureEdit::rect().topLeft() + QPointF(30, 90)).toPoint();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QColor c = shell->window->grabWindow().pixelColor(onPage);
            return c.green() > 200 && c.red() < 230 && c.blue() < 60;
        }(),
        30000);
    shown = true;
    QVERIFY2(framesDuring >= 5, qPrintable(QString::number(framesDuring)));
    QCOMPARE(editor->opacity(), 0.0);
    QVERIFY(!editor->isVisible());

    QVERIFY(a);
    QCOMPARE(a->image().size(), LargePictureEdit::size());
    const QColor left = a->image().pixelColor(10, 10);
    QVERIFY2(left.green() > 200 && left.red() < 255, qPrintable(left.name()));
    QVERIFY(a->image().pixelColor(9990, 7490) != QColor(Qt::blue));
}

// Opening a large picture: its copy for the viewer is made in the background, and when that takes
// more than a moment the busy popup covers the screen until the picture shows. The pool is held busy
// so that the opening lasts for certain while the window is looked at.
void TestImageEditorInEditorScreen::openingLargePictureShowsItIsWorking()
{
    QObject* popup = selectAlone(halves(QSize(4000, 3000), Qt::red, Qt::blue));
    QVERIFY(popup);
    QTRY_VERIFY(!popup->property("visible").toBool());
    auto* vimg = qobject_cast<VeskImage*>(editorItem("vimg"));
    QSignalSpy shownOrHidden(popup, SIGNAL(visibleChanged()));
    const QRect dots(QRect(QPoint(0, 0), shell->window->size()).center() - QPoint(80, 60), QSize(160, 120));
    const auto dotPixels = [&dots](const QImage& grab) {
        int count = 0;
        for (int y = dots.top(); y <= dots.bottom(); ++y) {
            for (int x = dots.left(); x <= dots.right(); ++x)
                count += QuickScene::near(grab.pixelColor(x, y), QColor(0x1f, 0x75, 0xde)) ? 1 : 0;
        }
        return count;
    };

    PoolHold hold;
    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    QTRY_VERIFY(popup->property("visible").toBool());
    QTRY_COMPARE(popup->property("opacity").toDouble(), 1.0);
    QVERIFY(vimg->isPreparing());
    QCOMPARE(shownOrHidden.count(), 1);
    const QImage working = shell->window->grabWindow();
    working.save(qEnvironmentVariable("PAGEMOOR_BIN_DIR", QStringLiteral(".")) +
                 QStringLiteral("/screens/image_editor_opening_large.png"));
    QVERIFY2(dotPixels(working) > 100, "no dots of the busy popup");

    hold.release();
    QTRY_VERIFY_WITH_TIMEOUT(!vimg->isPreparing(), 30000);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(shownOrHidden.count(), 2);
    // The picture shows in full colour: the popup's white cover is gone.
    QTRY_VERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::red));
    press("closeButton");
    QTRY_VERIFY(!editor->isVisible());
}

void TestImageEditorInEditorScreen::editOutlivesAPageChange_data()
{
    QTest::addColumn<QString>("button");
    // The undo bar's back arrow while the editor is open: the page's layers are built anew, from
    // the state before B was mirrored; the editor stays open and its accept still reaches A.
    QTest::newRow("undo") << "historyBack";
    // "Добавить" in the bottom bar: a new spread, and the page turns to it; the edit goes into A on
    // its own spread first, and shows there when the page turns back.
    QTest::newRow("new spread") << "naviAdd";
}

// The editor open on A, whose picture it mirrors, while the user changes the page beside it.
void TestImageEditorInEditorScreen::editOutlivesAPageChange()
{
    QFETCH(QString, button);
    const QImage mirroredA = pictureA.mirrored(true, false);
    // A step to undo: B mirrored by the layer menu.
    clickLayer(b);
    shell->eval(QStringLiteral("layer_transform.menuClicked('mirror')"));
    QTRY_VERIFY(b->isMirrored());
    clickLayer(a);
    const quint64 idA = a->layerId();
    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    press("horizontalMirrorButton");
    QTRY_VERIFY(QuickScene::near(viewerPixel(QPointF(50, 110)), Qt::blue));

    shell->click(ShellWindow::scenePoint(shell->item(button)));
    if (button == QLatin1String("historyBack")) {
        QTRY_VERIFY(!a && !b);
        QVERIFY(editor->isVisible());
        press("acceptButton");
        QTRY_VERIFY(!editor->isVisible());
        ImageLayer* edited = nullptr;
        for (const QPointer<ImageLayer>& layer : canvas->layers()) {
            if (layer && layer->layerId() == idA)
                edited = layer;
        }
        QVERIFY(edited);
        QCOMPARE(edited->image(), mirroredA.convertToFormat(edited->image().format()));
        QVERIFY(!canvas->layers().last()->isMirrored());
    } else {
        QTRY_VERIFY(!editor->isVisible());
        QVERIFY(a);
        QVERIFY(!canvas->layers().contains(a));
        QCOMPARE(a->image(), mirroredA.convertToFormat(a->image().format()));
        shell->click(ShellWindow::scenePoint(shell->item(QStringLiteral("naviBack"))));
        QTRY_VERIFY(canvas->layers().contains(a));
        // A's left half shows the blue of its right half.
        QTRY_VERIFY(QuickScene::near(
            shell->window->grabWindow().pixelColor(canvas->mapToScene(a->rect().topLeft() + QPointF(50, 50)).toPoint()),
            Qt::blue));
    }
}

void TestImageEditorInEditorScreen::acceptedEditOutlivesWhatComesNext_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("next");
    // A click on "Добавить" in the bottom bar, as the user makes it, and the spread change, the save
    // and a second accept as the program makes them, whatever the input that reaches the window.
    for (int delay : {0, 50, 150, 400}) {
        const QByteArray ms = QByteArray::number(delay) + " ms";
        QTest::newRow(("click on Добавить at " + ms).constData()) << delay << "click";
        QTest::newRow(("new spread at " + ms).constData()) << delay << "left_menu.addNewSlide()";
        QTest::newRow(("turn back at " + ms).constData()) << delay << "left_menu.setActiveSlide(0)";
        QTest::newRow(("save at " + ms).constData()) << delay << "left_menu.aboutToSave()";
        QTest::newRow(("second accept at " + ms).constData()) << delay << "image_editor.accept()";
    }
}

// A picture large enough that its bake runs for a while: the hue moved, Accept pressed, and then
// something else happens to the page while the bake may still run, or the window fades.
void TestImageEditorInEditorScreen::acceptedEditOutlivesWhatComesNext()
{
    QFETCH(int, delay);
    QFETCH(QString, next);
    QObject* popup = selectAlone(halves(QSize(6000, 4000), Qt::red, Qt::blue));
    auto* vimg = qobject_cast<VeskImage*>(editorItem("vimg"));
    edit();
    QTRY_COMPARE(editor->opacity(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!vimg->isPreparing() && !popup->property("visible").toBool(), 30000);
    editorItem("hueSlider")->setProperty("value", 0.3);
    const int spreads = shell->eval(QStringLiteral("left_menu.slidesCount")).toInt();

    press("acceptButton");
    // From the press on the page takes no input: the busy popup covers it.
    if (delay == 0) {
        QVERIFY(vimg->isBaking());
        QVERIFY(popup->property("visible").toBool());
    }
    QTest::qWait(delay);
    if (next == QLatin1String("click")) {
        QQuickItem* add = shell->item(QStringLiteral("naviAdd"));
        const bool covered = popup->property("visible").toBool();
        shell->click(ShellWindow::scenePoint(add));
        // The click reaches the button only when the popup has gone.
        if (covered)
            QCOMPARE(shell->eval(QStringLiteral("left_menu.slidesCount")).toInt(), spreads);
    } else {
        shell->eval(next);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!editor->isVisible() && !vimg->isBaking(), 60000);
    QTRY_VERIFY(!popup->property("visible").toBool());

    // Red with a hue of 0.3 is green-yellow: its red no longer full, its green up; blue turned.
    QVERIFY(a);
    const QColor left = a->image().pixelColor(10, 10);
    QVERIFY2(left.green() > 200 && left.red() < 255, qPrintable(left.name()));
    QVERIFY(a->image().pixelColor(5990, 10) != QColor(Qt::blue));
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    Startup::applyQt3DSettings();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
    TestImageEditor inWindow;
    TestImageEditorInEditorScreen inEditorScreen;
    return QTest::qExec(&inWindow, argc, argv) | QTest::qExec(&inEditorScreen, argc, argv);
}

#include "tst_imageeditor.moc"
