// What the pointer reaches in the program's real editor screen: every button of the palette's panels
// takes the clicks on it, strokes and right clicks beside or on the palette go where the user aims,
// the palette stays inside the window, and the window's cursor follows the item under the pointer.

#include "../canvas/canvasfixture.h"
#include "pointerpicture.h"
#include "programrun.h"
#include "shellwindow.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// The pointer's picture over a point of the screen, moved there by xdotool as a user's mouse moves.
QImage pointerPictureAt(QPoint p)
{
    moveTo(p - QPoint(4, 4));
    moveTo(p);
    QTest::qWait(250);
    return pointerPicture();
}

} // namespace

class TestPointerTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyShapeAndBrushTakesTheClicksOnIt();
    void strokesBesideThePaletteDraw();
    void rightClicksOnPaletteButtonsStayThere();
    void paletteIsNotDraggedOutOfTheWindow();
    void cursorFollowsTheItemUnderThePointer();
    void wandCursorOverThePicture();
    void iBeamInTheBuiltProgram();

private:
    QQuickItem* paletteItem(const QString& name) const { return ShellWindow::findItem(palette, name); }
    // A point of the palette, in its own frame, in the window.
    QPoint onPalette(QPointF p) const { return palette->mapToScene(p).toPoint(); }
    void openPanel(const char* button, const char* shownFlag);
    // Points of a button a user may aim at: its centre and four points a fifth in from its corners.
    static QList<QPoint> aimsAt(QQuickItem* button);
    bool looksPainted(const QImage& grab, QPoint p) const;
    Qt::CursorShape cursorAt(QPoint p);

    std::unique_ptr<ShellWindow> shell;
    QQuickItem* palette = nullptr;
    PaintCanvas* canvas = nullptr;
};

void TestPointerTargets::initTestCase()
{
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    palette = qobject_cast<QQuickItem*>(shell->byId("palette"));
    canvas = qobject_cast<PaintCanvas*>(shell->item("paintCanvas"));
    QVERIFY(palette && canvas);
}

void TestPointerTargets::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestPointerTargets::init()
{
    shell->eval("browser_window.close(); image_gallery.hide(); image_editor.opacity = 0; palette.hide()");
    QTRY_VERIFY(!palette->isVisible());
    fixture::load(*canvas, {});
    shell->eval("fast_color.hide()");
    QTRY_COMPARE(shell->eval("fast_color.opacity").toDouble(), 0.0);
    shell->eval("palette.show(); palette.activateBrush('pen')");
    QTRY_COMPARE(palette->opacity(), 1.0);
}

void TestPointerTargets::openPanel(const char* button, const char* shownFlag)
{
    shell->click(ShellWindow::scenePoint(paletteItem(QLatin1String(button))));
    QTRY_VERIFY(palette->property(shownFlag).toBool());
    // The panel's slide of 200 ms.
    QTest::qWait(400);
}

QList<QPoint> TestPointerTargets::aimsAt(QQuickItem* button)
{
    const qreal w = button->width();
    const qreal h = button->height();
    QList<QPoint> points{ShellWindow::scenePoint(button)};
    for (const QPointF& f : {QPointF(0.2, 0.2), QPointF(0.8, 0.2), QPointF(0.2, 0.8), QPointF(0.8, 0.8)})
        points << ShellWindow::scenePoint(button, QPointF(f.x() * w, f.y() * h));
    return points;
}

// The pen paints black at size 50: a point of its stroke is dark.
bool TestPointerTargets::looksPainted(const QImage& grab, QPoint p) const
{
    return QColor(grab.pixel(p)).value() < 90;
}

void TestPointerTargets::everyShapeAndBrushTakesTheClicksOnIt()
{
    openPanel("brushesButton", "brushesPanelVisible");
    QList<QPair<QString, QQuickItem*>> brushButtons;
    for (const char* type :
         {"pen", "brush_spray", "brush_coarse_bulk", "marker", "brush_watercolor_glazing", "brush_flat", "brush",
          "brush_particules", "brush_leaves", "brush_fountain", "brush_sketch", "brush_oil", "brush_texture",
          "brush_glow", "brush_feathers", "brush_charcoal"}) {
        QQuickItem* button = paletteItem(QStringLiteral("brush_") + QLatin1String(type));
        QVERIFY2(button, type);
        brushButtons << qMakePair(QString::fromLatin1(type), button);
    }
    // Aim by aim, every brush in turn: neighbours differ, so each click must choose its own brush.
    for (int aim = 0; aim < 5; ++aim) {
        for (const auto& brush : brushButtons) {
            shell->click(aimsAt(brush.second).at(aim));
            QVERIFY2(palette->property("paletteBrushType").toString() == brush.first,
                     qPrintable(QStringLiteral("%1 at aim %2 chose %3")
                                    .arg(brush.first)
                                    .arg(aim)
                                    .arg(palette->property("paletteBrushType").toString())));
            QVERIFY(palette->property("brushesPanelVisible").toBool());
        }
    }
    // The chosen brush, the last one, shows its dark frame.
    QImage shown = shell->window->grabWindow();
    shown.save(grabPath("palette_brushes_chosen.png"));
    QQuickItem* last = brushButtons.last().second;
    QCOMPARE(shown.pixelColor(ShellWindow::scenePoint(last, QPointF(1, last->height() / 2))), QColor("#222222"));

    const QStringList kinds{"circle",
                            "ellipse",
                            "squad",
                            "squad_3d",
                            "triangle1",
                            "triangle2",
                            "triangle3",
                            "parallelepiped",
                            "rect1",
                            "rect2",
                            "rect3",
                            "triangle_3d",
                            "polygon5",
                            "polygon6",
                            "polygon8",
                            "pyramid_3d",
                            "rhombus",
                            "star",
                            "cross",
                            "pyramid2_3d",
                            "rect_round",
                            "strange_rect",
                            "wide_polygon6",
                            "cone",
                            "line",
                            "dot_line",
                            "dot2_line",
                            "polygon5_3d",
                            "arrow1",
                            "arrow2",
                            "arrow3",
                            "polygon6_3d",
                            "figure_for_text1",
                            "figure_for_text2",
                            "figure_for_text3",
                            "cylinder_3d"};
    openPanel("shapesButton", "shapesPanelVisible");
    QVERIFY(!palette->property("brushesPanelVisible").toBool());
    for (int aim = 0; aim < 5; ++aim) {
        for (int index = 0; index < kinds.size(); ++index) {
            QQuickItem* button = paletteItem(QStringLiteral("shape_%1").arg(index));
            QVERIFY(button);
            shell->click(aimsAt(button).at(aim));
            const QString chosen = palette->property("selectedShape").toString();
            QVERIFY2(chosen == QStringLiteral("qrc:/files/palette/shapes/%1.svg").arg(kinds.at(index)),
                     qPrintable(QStringLiteral("%1 at aim %2 chose %3").arg(kinds.at(index)).arg(aim).arg(chosen)));
            QCOMPARE(palette->property("activeTool").toString(), QStringLiteral("shape"));
            QCOMPARE(canvas->property("selectedShape").toString(), kinds.at(index));
        }
    }
    shown = shell->window->grabWindow();
    shown.save(grabPath("palette_shapes_chosen.png"));
    QQuickItem* cylinder = paletteItem(QStringLiteral("shape_35"));
    QCOMPARE(shown.pixelColor(ShellWindow::scenePoint(cylinder, QPointF(1, cylinder->height() / 2))),
             QColor("#222222"));
}

void TestPointerTargets::strokesBesideThePaletteDraw()
{
    QQuickItem* brushesButton = paletteItem("brushesButton");
    QVERIFY(brushesButton);
    // Just outside the body, in the corner of the round button's square: the button's picture does
    // not reach there.
    const QPoint besideBody = ShellWindow::scenePoint(brushesButton, QPointF(3, 3));
    shell->drag(besideBody, besideBody + QPoint(200, 0));
    QImage shown = shell->window->grabWindow();
    QVERIFY(looksPainted(shown, besideBody + QPoint(100, 0)));
    QVERIFY(!palette->property("brushesPanelVisible").toBool());

    // With the shapes panel out, the buttons lie against its edge; a little further right is the page.
    openPanel("shapesButton", "shapesPanelVisible");
    QCOMPARE(palette->property("activeTool").toString(), QStringLiteral("brush"));
    const QQuickItem* panel = paletteItem("shapesPanel");
    const QPoint panelEdge = panel->mapToScene(QPointF(panel->width(), 0)).toPoint();
    const QPoint besidePanel(panelEdge.x() + brushesButton->width() + 10, ShellWindow::scenePoint(brushesButton).y());
    shell->drag(besidePanel, besidePanel + QPoint(200, 0));
    shown = shell->window->grabWindow();
    shown.save(grabPath("palette_strokes_beside.png"));
    QVERIFY(looksPainted(shown, besidePanel + QPoint(100, 0)));
    QVERIFY(palette->property("shapesPanelVisible").toBool());
}

void TestPointerTargets::rightClicksOnPaletteButtonsStayThere()
{
    QQuickItem* selector = qobject_cast<QQuickItem*>(shell->byId("fast_color"));
    QVERIFY(selector);
    for (const char* name : {"undoButton", "redoButton", "brushesButton", "shapesButton", "closeButton"}) {
        QTest::mouseClick(shell->window, Qt::RightButton, Qt::NoModifier,
                          ShellWindow::scenePoint(paletteItem(QLatin1String(name))));
        QTest::qWait(350);
        QVERIFY2(selector->opacity() == 0.0, name);
        QVERIFY2(palette->isVisible(), name);
    }
    QVERIFY(!palette->property("brushesPanelVisible").toBool());
    QVERIFY(!palette->property("shapesPanelVisible").toBool());
    // On the page itself, a right click still opens the quick colours.
    const QPoint page = ShellWindow::scenePoint(canvas, QPointF(canvas->width() * 0.8, canvas->height() / 2));
    QTest::mouseClick(shell->window, Qt::RightButton, Qt::NoModifier, page);
    QTRY_COMPARE(selector->opacity(), 1.0);
}

void TestPointerTargets::paletteIsNotDraggedOutOfTheWindow()
{
    QQuickItem* undo = paletteItem("undoButton");
    QQuickItem* shapesButton = paletteItem("shapesButton");
    const int windowWidth = shell->window->width();
    // The top half of the body, left of the wheel, drags the palette.
    const QPoint grip = onPalette(QPointF(palette->width() * 0.04, palette->height() * 0.3));
    shell->drag(grip, QPoint(5, grip.y()));
    const QRectF undoShown = undo->mapRectToScene(QRectF(0, 0, undo->width(), undo->height()));
    QVERIFY2(undoShown.left() >= 0, qPrintable(QString::number(undoShown.left())));
    QVERIFY2(undoShown.left() < 2, qPrintable(QString::number(undoShown.left())));
    shell->window->grabWindow().save(grabPath("palette_dragged_left.png"));

    const QPoint gripNow = onPalette(QPointF(palette->width() * 0.04, palette->height() * 0.3));
    shell->drag(gripNow, QPoint(windowWidth - 5, gripNow.y()));
    const QRectF buttonShown =
        shapesButton->mapRectToScene(QRectF(0, 0, shapesButton->width(), shapesButton->height()));
    QVERIFY2(buttonShown.right() <= windowWidth, qPrintable(QString::number(buttonShown.right())));
    QVERIFY2(buttonShown.right() > windowWidth - 2, qPrintable(QString::number(buttonShown.right())));
    // The buttons that stand out still work there.
    shell->click(ShellWindow::scenePoint(shapesButton));
    QTRY_VERIFY(palette->property("shapesPanelVisible").toBool());
}

// Moves the pointer onto a point of the window (from a little aside, so that the window sees a move)
// and gives the cursor the window then shows.
Qt::CursorShape TestPointerTargets::cursorAt(QPoint p)
{
    QTest::mouseMove(shell->window, p - QPoint(3, 3));
    QTest::mouseMove(shell->window, p);
    QTest::qWait(50);
    return shell->window->cursor().shape();
}

void TestPointerTargets::cursorFollowsTheItemUnderThePointer()
{
    shell->eval("palette.hide(); browser_window.show()");
    QQuickItem* browser = qobject_cast<QQuickItem*>(shell->byId("browser_window"));
    QVERIFY(browser);
    QTRY_COMPARE(browser->opacity(), 1.0);
    const QPoint page = ShellWindow::scenePoint(canvas, QPointF(20, 20));
    QCOMPARE(cursorAt(page), Qt::ArrowCursor);
    QCOMPARE(cursorAt(ShellWindow::scenePoint(ShellWindow::findItem(browser, "addressField"))), Qt::IBeamCursor);
    QCOMPARE(cursorAt(ShellWindow::scenePoint(ShellWindow::findItem(browser, "leftHandle"))), Qt::SizeBDiagCursor);
    QCOMPARE(cursorAt(ShellWindow::scenePoint(ShellWindow::findItem(browser, "rightHandle"))), Qt::SizeFDiagCursor);
    QCOMPARE(cursorAt(page), Qt::ArrowCursor);
    shell->eval("browser_window.close()");
    QTRY_VERIFY(!browser->isVisible());

    QQuickItem* library = qobject_cast<QQuickItem*>(shell->byId("image_gallery"));
    QVERIFY(library);
    shell->eval("image_gallery.show()");
    QTRY_COMPARE(library->opacity(), 1.0);
    QCOMPARE(cursorAt(ShellWindow::scenePoint(ShellWindow::findItem(library, "searchField"))), Qt::IBeamCursor);
    QCOMPARE(cursorAt(ShellWindow::scenePoint(ShellWindow::findItem(library, "resize_left"))), Qt::SizeBDiagCursor);
    QCOMPARE(cursorAt(ShellWindow::scenePoint(ShellWindow::findItem(library, "resize_right"))), Qt::SizeFDiagCursor);
    shell->eval("image_gallery.hide()");
    QTRY_VERIFY(!library->isVisible());
    QCOMPARE(cursorAt(page), Qt::ArrowCursor);
}

// The image editor's wand: over the picture, in wand mode, the cursor is the wand's picture.
void TestPointerTargets::wandCursorOverThePicture()
{
    shell->eval("palette.hide()");
    QTRY_VERIFY(!palette->isVisible());
    fixture::load(*canvas, {fixture::opaque("P", QRectF(200, 150, 400, 300))});
    canvas->selectLayersByRect(QRectF(150, 100, 500, 400), false);
    QTRY_COMPARE(canvas->property("selectedLayersSize").toInt(), 1);
    shell->eval("image_editor.sourceImage = paint_canvas.selectedLayer(); image_editor.opacity = 1");
    QQuickItem* editor = qobject_cast<QQuickItem*>(shell->byId("image_editor"));
    QVERIFY(editor);
    QTRY_COMPARE(editor->opacity(), 1.0);
    QQuickItem* vimg = ShellWindow::findItem(editor, "vimg");
    QVERIFY(vimg);
    const QPoint onPicture = ShellWindow::scenePoint(vimg);
    QCOMPARE(cursorAt(onPicture), Qt::ArrowCursor);
    shell->click(ShellWindow::scenePoint(ShellWindow::findItem(editor, "wandButton")));
    QVERIFY(editor->property("removeColorMode").toBool());
    // The wand's picture is among the program's resources: a cursor made from it.
    QCOMPARE(cursorAt(onPicture), Qt::BitmapCursor);
    QVERIFY(!shell->window->cursor().pixmap().isNull());
    shell->eval("image_editor.opacity = 0");
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(cursorAt(ShellWindow::scenePoint(canvas, QPointF(20, 20))), Qt::ArrowCursor);
}

// The built program as a user runs it: the library's search field shows the same I-beam on the screen
// as a window of this test that asks for one, the empty page the pointer's usual arrow.
void TestPointerTargets::iBeamInTheBuiltProgram()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs xdotool");
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));

    // Where the library button and its search field are, read from the same editor screen here.
    shell->eval("palette.hide()");
    QQuickItem* libraryButton = shell->item("btn_show_gallery");
    QVERIFY(libraryButton);
    const QPoint libraryAt =
        ShellWindow::scenePoint(libraryButton, QPointF(libraryButton->width() / 2, libraryButton->width() / 2));
    QQuickItem* library = qobject_cast<QQuickItem*>(shell->byId("image_gallery"));
    shell->eval("image_gallery.show()");
    QTRY_COMPARE(library->opacity(), 1.0);
    const QPoint searchAt = ShellWindow::scenePoint(ShellWindow::findItem(library, "searchField"));
    const QPoint pageAt = ShellWindow::scenePoint(canvas, QPointF(canvas->width() * 0.9, canvas->height() * 0.1));
    shell->eval("image_gallery.hide()");
    shell->window->hide();

    QImage iBeam;
    {
        QWidget probe;
        probe.setCursor(Qt::IBeamCursor);
        probe.setGeometry(100, 100, 300, 200);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        iBeam = pointerPictureAt(QPoint(250, 200));
    }
    QVERIFY(!iBeam.isNull());

    QTemporaryDir home;
    QVERIFY(home.isValid());
    ProgramRun run(PAGEMOOR_EXECUTABLE, {}, home.path());
    QVERIFY(run.process.waitForStarted(10000));
    // The page's frame shows once the busy popup has gone; then the right menu slides out.
    const QColor frame("#9DB2B2");
    const int left = (1921 - 1148) / 2;
    QTRY_VERIFY_WITH_TIMEOUT(columnHas(grabScreen(), left - 2, left + 2, 540, frame), 60000);
    QTest::qWait(1500);
    const QImage arrow = pointerPictureAt(pageAt);
    QVERIFY(!arrow.isNull());
    QVERIFY(arrow != iBeam);

    clickAt(libraryAt);
    QTest::qWait(800);
    grabScreen().save(grabPath("program_library_open.png"));
    QCOMPARE(pointerPictureAt(searchAt), iBeam);
    QCOMPARE(pointerPictureAt(pageAt - QPoint(0, 60)), arrow);
    shell->window->show();
}

int main(int argc, char** argv)
{
    return runShellTest<TestPointerTargets>(argc, argv);
}

#include "tst_pointertargets.moc"
