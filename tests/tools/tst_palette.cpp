// The palette and the quick colour selector as QML on the real canvas, in a real window: a stand-in
// editor screen wires them as the editor screen does; clicks and strokes are sent to the window and
// the page is read from grabs.

#include "canvasqml.h"
#include "colorwheel.h"
#include "mphandler.h"
#include "paintcanvas.h"
#include "shapelayer.h"
#include "toolsqml.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <mypaint-brush-settings.h>

#include <cmath>
#include <memory>

namespace {

// Screenshots go beside the build, to be looked at.
const QString kShots = qEnvironmentVariable("PAGEMOOR_BIN_DIR", QStringLiteral("."));

// The base value of a brush file's setting, read from the file itself.
double fileSetting(const QString& file, const char* name)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return NAN;
    const QJsonObject settings = QJsonDocument::fromJson(f.readAll()).object().value("settings").toObject();
    return settings.value(QLatin1String(name)).toObject().value("base_value").toDouble();
}

bool isBlueish(QColor c)
{
    return c.blue() > 200 && c.red() < 170 && c.green() < 170 && std::abs(c.red() - c.green()) < 40;
}

bool isReddish(QColor c)
{
    return c.red() > 200 && c.green() < 170 && c.blue() < 170 && std::abs(c.green() - c.blue()) < 40;
}

// Whether a pixel within 4 of `p` passes: a stroke's thinnest part still crosses that square.
bool anyNear(const QImage& image, QPoint p, bool (*passes)(QColor))
{
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (passes(image.pixelColor(p + QPoint(dx, dy))))
                return true;
    return false;
}

} // namespace

class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithThePen();
    void markerBrushAndItsMemory();
    void everyBrushLoadsAndShowsItsPreview();
    void eraserAndEachToolsOwnOpacity();
    void pickerHidesTheOpacitySlider();
    void recognitionTurnsItselfOff();
    void quickColours();
    void drawingByMouse();
    void openPaletteWithShapes();

private:
    // Repeaters' delegates are found among the visual children, not the object children.
    static QQuickItem* findItem(QQuickItem* parent, const QString& name)
    {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* item(const char* name) const { return findItem(view->rootObject(), QLatin1String(name)); }
    QVariant paletteValue(const char* name) const { return palette->property(name); }
    QPoint centreOf(QQuickItem* target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(target);
        QTest::mouseClick(view.get(), button, Qt::NoModifier, centreOf(target));
    }
    void clickAt(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view.get(), button, Qt::NoModifier, p);
    }
    void stroke(QPoint from, QPoint to)
    {
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 20; ++i)
            QTest::mouseMove(view.get(), from + (to - from) * i / 20);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, to);
    }
    void openPalette()
    {
        QMetaObject::invokeMethod(palette, "show");
        QTRY_COMPARE(palette->opacity(), 1.0);
    }
    void openBrushesPanel()
    {
        click(item("brushesButton"));
        QTRY_COMPARE(item("brushesPanel")->opacity(), 1.0);
    }
    // A point of the wheel (in its own 320-pixel frame) in the window.
    QPoint onWheel(QPointF p) const { return wheel->mapToScene(p).toPoint(); }
    QImage grab() const
    {
        QTest::qWait(120);
        return view->grabWindow();
    }

    std::unique_ptr<QQuickView> view;
    QQuickItem* palette = nullptr;
    PaintCanvas* canvas = nullptr;
    ColorWheel* wheel = nullptr;
};

void TestPalette::initTestCase()
{
    registerToolsQmlTypes();
    registerCanvasQmlTypes();
}

void TestPalette::init()
{
    view = std::make_unique<QQuickView>();
    view->setSource(QUrl(QStringLiteral("qrc:/tst_palette_scene.qml")));
    for (const QQmlError& error : view->errors())
        qWarning() << error.toString();
    QCOMPARE(view->status(), QQuickView::Ready);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    palette = item("palette");
    canvas = view->rootObject()->findChild<PaintCanvas*>(QStringLiteral("paintCanvas"));
    wheel = view->rootObject()->findChild<ColorWheel*>(QStringLiteral("colorWheel"));
    QVERIFY(palette && canvas && wheel);
    // The pen is activated on the turn after the screen is built.
    QTRY_COMPARE(canvas->brushSize(), 50.0);
}

void TestPalette::cleanup()
{
    view.reset();
}

void TestPalette::startsWithThePen()
{
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("brush"));
    QCOMPARE(paletteValue("paletteBrushType").toString(), QStringLiteral("pen"));
    QCOMPARE(paletteValue("brushSize").toDouble(), 50.0);
    QCOMPARE(paletteValue("brushOpacity").toDouble(), 1.0);
    QVERIFY(!palette->isVisible());
    QCOMPARE(canvas->property("selectionMode").toBool(), true);
    QCOMPARE(canvas->color(), QColor(0, 0, 0, 255));
    // The pen's file and range: size 50 of 0.15 ... 1 is 0.15 + 0.85 * 49 / 99 = 0.5707.
    QCOMPARE(canvas->mouseBrushEngine()->getBrushValue(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC),
             float(std::log(0.15f + 0.85f * 49.f / 99.f)));
}

void TestPalette::markerBrushAndItsMemory()
{
    openPalette();
    QCOMPARE(canvas->property("selectionMode").toBool(), false);
    openBrushesPanel();
    click(item("brush_marker"));

    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("brush"));
    QCOMPARE(paletteValue("paletteBrushType").toString(), QStringLiteral("marker"));
    QCOMPARE(canvas->brushSize(), 30.0);
    QCOMPARE(canvas->color().alpha(), qRound(0.6 * 255));
    // The calligraphy file with the range 3 ... 26: size 30 gives 3 + 23 * 29 / 99 = 9.737.
    const MPHandler* engine = canvas->mouseBrushEngine();
    QCOMPARE(engine->getBrushValue(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC),
             float(std::log(3.f + 23.f * 29.f / 99.f)));
    QCOMPARE(engine->getBrushValue(MYPAINT_BRUSH_SETTING_HARDNESS),
             float(fileSetting(QStringLiteral(":/brushes/classic/calligraphy.myb"), "hardness")));
    QCOMPARE(item("toolIcon")->property("source").toUrl(), QUrl(QStringLiteral("qrc:/files/palette/tool_marker.svg")));

    // Back to the pen: its own size and opacity.
    click(item("brush_pen"));
    QCOMPARE(canvas->brushSize(), 50.0);
    QCOMPARE(canvas->color().alpha(), 255);
    QCOMPARE(item("toolIcon")->property("source").toUrl(), QUrl(QStringLiteral("qrc:/files/palette/tool_pen.svg")));
    click(item("brush_brush_spray"));
    QCOMPARE(canvas->brushSize(), 1.0);
    QCOMPARE(item("toolIcon")->property("source").toUrl(), QUrl(QStringLiteral("qrc:/files/palette/tool_brush.svg")));
}

void TestPalette::everyBrushLoadsAndShowsItsPreview()
{
    struct Brush
    {
        const char* type;
        const char* file;
        float min, max;
    };
    const Brush brushes[] = {
        {"pen", ":/brushes/classic/brush.myb", 0.15f, 1},
        {"brush_spray", ":/brushes/quorvel/spray.myb", 2, 12},
        {"brush_coarse_bulk", ":/brushes/classic/coarse_bulk_3.myb", 1, 12},
        {"marker", ":/brushes/classic/calligraphy.myb", 3, 26},
        {"brush_watercolor_glazing", ":/brushes/quorvel/watercolor_glazing.myb", 2, 16},
        {"brush_flat", ":/brushes/Tembrik/Flat2#1.myb", 0.3f, 2},
        {"brush", ":/brushes/experimental/subtle_pencil.myb", 0.2f, 2},
        {"brush_particules", ":/brushes/experimental/particules_3.myb", 1, 6},
        {"brush_leaves", ":/brushes/experimental/leaves.myb", 2, 10},
        {"brush_fountain", ":/brushes/Tembrik/Fountain_SF#1.myb", 2, 12},
        {"brush_sketch", ":/brushes/morvish/Sketch_1.myb", 1, 12},
        {"brush_oil", ":/brushes/skellan/oil-01-paint.myb", 2, 16},
        {"brush_texture", ":/brushes/skellan/texture-03.myb", 3, 6},
        {"brush_glow", ":/brushes/experimental/glow.myb", 1, 14},
        {"brush_feathers", ":/brushes/Tembrik/Tail_Feathers.myb", 2, 8},
        {"brush_charcoal", ":/brushes/classic/charcoal.myb", 2, 8},
    };
    openPalette();
    openBrushesPanel();
    const QImage panel = grab();
    panel.save(kShots + QStringLiteral("/palette_brushes.png"));
    for (const Brush& brush : brushes) {
        QQuickItem* button = item((QByteArray("brush_") + brush.type).constData());
        QVERIFY2(button, brush.type);
        QCOMPARE(button->property("previewStatus").toInt(), 1); // Image.Ready
        // The preview shows: the button's inside is not plain white.
        const QPoint c = centreOf(button);
        int painted = 0;
        for (int dy = -12; dy <= 12; dy += 2)
            for (int dx = -12; dx <= 12; dx += 2)
                painted += panel.pixelColor(c + QPoint(dx, dy)) != QColor(Qt::white);
        QVERIFY2(painted > 3, brush.type);

        click(button);
        QCOMPARE(paletteValue("paletteBrushType").toString(), QString::fromLatin1(brush.type));
        const double size = canvas->brushSize();
        const float radius = std::clamp((brush.max - brush.min) * ((float(size) - 1.f) / 99.f) + brush.min,
                                        std::min(brush.min, brush.max), std::max(brush.min, brush.max));
        const MPHandler* engine = canvas->mouseBrushEngine();
        QCOMPARE(engine->getBrushValue(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC), std::log(radius));
        QCOMPARE(engine->getBrushValue(MYPAINT_BRUSH_SETTING_HARDNESS), float(fileSetting(brush.file, "hardness")));
    }
}

void TestPalette::eraserAndEachToolsOwnOpacity()
{
    openPalette();
    QQuickItem* opacitySlider = item("opacitySlider");
    click(item("toolButton_pencil"));
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("pencil"));
    QCOMPARE(canvas->brushSize(), 1.0);
    // A click in the middle of the opacity track moves the handle there.
    click(opacitySlider);
    const double half = paletteValue("brushOpacity").toDouble();
    QVERIFY2(std::abs(half - 0.5) < 0.03, qPrintable(QString::number(half)));
    QCOMPARE(canvas->color().alpha(), qRound(half * 255));

    click(item("toolButton_eraser"));
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("eraser"));
    QCOMPARE(canvas->color().alpha(), 255);
    QCOMPARE(canvas->brushSize(), 60.0);
    QVERIFY(canvas->isEraserActive());

    // While the mouse is pressed, an outline of the eraser's size (60) follows the pointer.
    const QPoint page(386, 134);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, page + QPoint(900, 300));
    QTest::mouseMove(view.get(), page + QPoint(1000, 320));
    const QImage pressed = grab();
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, page + QPoint(1000, 320));
    pressed.save(kShots + QStringLiteral("/palette_eraser_outline.png"));
    auto faint = [](QColor c) { return c.value() > 180 && c.value() < 240; };
    QVERIFY(anyNear(pressed, page + QPoint(1030, 320), faint));
    QVERIFY(anyNear(pressed, page + QPoint(1000, 290), faint));
    QCOMPARE(pressed.pixelColor(page + QPoint(1000, 320)), QColor(Qt::white));
    QVERIFY(!anyNear(pressed, page + QPoint(930, 300), faint));
    QVERIFY(!anyNear(grab(), page + QPoint(1030, 320), faint));

    click(item("toolButton_pencil"));
    QCOMPARE(paletteValue("brushOpacity").toDouble(), half);
    QCOMPARE(canvas->brushSize(), 1.0);

    // The brush keeps its own opacity across the eraser too.
    openBrushesPanel();
    click(item("brush_pen"));
    click(opacitySlider);
    click(item("toolButton_eraser"));
    click(item("brush_pen"));
    QCOMPARE(paletteValue("brushOpacity").toDouble(), half);
    QCOMPARE(canvas->brushSize(), 50.0);
}

void TestPalette::pickerHidesTheOpacitySlider()
{
    openPalette();
    QVERIFY(item("opacitySlider")->isVisible());
    const double size = canvas->brushSize();
    click(item("toolButton_color_picker"));
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("color_picker"));
    QVERIFY(!item("opacitySlider")->isVisible());
    QCOMPARE(canvas->brushSize(), size);
    QCOMPARE(item("toolIcon")->property("source").toUrl(),
             QUrl(QStringLiteral("qrc:/files/palette/tool_color_picker.svg")));
    click(item("toolButton_fill"));
    QVERIFY(item("opacitySlider")->isVisible());
}

void TestPalette::recognitionTurnsItselfOff()
{
    openPalette();
    click(item("shapesButton"));
    QTRY_COMPARE(item("shapesPanel")->opacity(), 1.0);
    QQuickItem* toggle = item("recognizeToggle");
    click(toggle);
    QCOMPARE(paletteValue("recognizeShapeMode").toBool(), true);
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("shape_ai"));
    QVERIFY(item("lineWidthSlider")->isVisible());

    click(item("toolButton_pencil"));
    QCOMPARE(paletteValue("recognizeShapeMode").toBool(), false);

    click(item("shapesButton"));
    QTRY_COMPARE(item("shapesPanel")->opacity(), 1.0);
    click(toggle);
    QCOMPARE(paletteValue("recognizeShapeMode").toBool(), true);
    // Closing the palette puts the canvas into selection mode.
    click(item("closeButton"));
    QTRY_COMPARE(canvas->property("selectionMode").toBool(), true);
    QCOMPARE(paletteValue("recognizeShapeMode").toBool(), false);
}

void TestPalette::quickColours()
{
    openPalette();
    click(item("toolButton_pencil"));
    click(item("opacitySlider"));
    const double opacity = paletteValue("brushOpacity").toDouble();
    click(item("toolButton_fill"));
    QCOMPARE(paletteValue("lastPaintTool").toString(), QStringLiteral("pencil"));
    QCOMPARE(paletteValue("brushOpacity").toDouble(), 1.0);

    // A right click on the page, away from the palette.
    QQuickItem* selector = item("fastColor");
    const QPoint point(1300, 700);
    clickAt(point, Qt::RightButton);
    QTRY_COMPARE(selector->opacity(), 1.0);
    QCOMPARE(centreOf(selector), point);
    QQuickItem* red = item("colour_red");
    // Six buttons on a circle of radius 70 about the point; red, the sixth, at 240 degrees from the top.
    QTRY_COMPARE(centreOf(red), point + QPoint(qRound(70 * std::cos(210 * M_PI / 180)),
                                              qRound(70 * std::sin(210 * M_PI / 180))));
    grab().save(kShots + QStringLiteral("/palette_quick_colours.png"));

    click(red);
    QTRY_COMPARE(selector->opacity(), 0.0);
    QCOMPARE(canvas->color().rgba(), qRgba(255, 0, 0, qRound(opacity * 255)));
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("pencil"));

    // Opened again, a press elsewhere on the page closes it.
    clickAt(point, Qt::RightButton);
    QTRY_COMPARE(selector->opacity(), 1.0);
    clickAt(QPoint(1400, 200));
    QTRY_COMPARE(selector->opacity(), 0.0);

    // Its eraser button chooses the eraser; its slider sets the palette's size.
    clickAt(point, Qt::RightButton);
    QTRY_COMPARE(selector->opacity(), 1.0);
    click(item("fastEraser"));
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("eraser"));
    // A right click while it is still fading out opens it again, and it stays open.
    clickAt(point, Qt::RightButton);
    QTRY_COMPARE(selector->opacity(), 1.0);
    QTest::qWait(100);
    QCOMPARE(selector->opacity(), 1.0);
    QQuickItem* slider = item("fastSizeSlider");
    const QPointF right = slider->mapToScene(QPointF(slider->width() - 3, slider->height() / 2));
    clickAt(right.toPoint());
    QVERIFY(paletteValue("brushSize").toDouble() > 90);
    QCOMPARE(canvas->brushSize(), paletteValue("brushSize").toDouble());
    QCOMPARE(selector->opacity(), 1.0);
}

void TestPalette::drawingByMouse()
{
    openPalette();
    openBrushesPanel();
    click(item("brush_marker"));
    // Blue on the ring: hue 240 lies 140 from the centre at 240 degrees.
    clickAt(onWheel(QPointF(160 + 140 * std::cos(240 * M_PI / 180), 160 - 140 * std::sin(240 * M_PI / 180))));
    // The wheel is scaled into the palette: a window pixel is more than one of its own.
    QVERIFY(std::abs(wheel->color().hsvHue() - 240) <= 2);
    // The square's right corner region: full saturation and value.
    clickAt(onWheel(QPointF(160 + 105, 160)));
    QTest::mouseMove(view.get(), QPoint(10, 10));

    // Strokes on the page right of the palette and its brushes panel.
    const QPoint page(386, 134);
    stroke(page + QPoint(800, 200), page + QPoint(1100, 200));
    QImage shown = grab();
    shown.save(kShots + QStringLiteral("/palette_blue_stroke.png"));
    QVERIFY(anyNear(shown, page + QPoint(950, 200), isBlueish));

    // A red stroke from the quick colours, then the picker on it and the marker again: red.
    clickAt(page + QPoint(800, 500), Qt::RightButton);
    QTRY_COMPARE(item("fastColor")->opacity(), 1.0);
    click(item("colour_red"));
    QTRY_COMPARE(item("fastColor")->isVisible(), false);
    stroke(page + QPoint(800, 400), page + QPoint(1100, 400));
    clickAt(onWheel(QPointF(160 + 140 * std::cos(240 * M_PI / 180), 160 - 140 * std::sin(240 * M_PI / 180))));
    QVERIFY(canvas->color().blue() > canvas->color().red());

    click(item("toolButton_color_picker"));
    clickAt(page + QPoint(950, 400));
    QCOMPARE(wheel->color().hsvHue(), 0);
    click(item("brush_marker"));
    stroke(page + QPoint(800, 600), page + QPoint(1100, 600));
    shown = grab();
    shown.save(kShots + QStringLiteral("/palette_picked_red_stroke.png"));
    QVERIFY(anyNear(shown, page + QPoint(950, 600), isReddish));
    QVERIFY(!anyNear(shown, page + QPoint(950, 600), isBlueish));
}

void TestPalette::openPaletteWithShapes()
{
    openPalette();
    click(item("shapesButton"));
    QTRY_COMPARE(item("shapesPanel")->opacity(), 1.0);
    click(item("shape_24")); // "line"
    QCOMPARE(paletteValue("activeTool").toString(), QStringLiteral("shape"));
    QCOMPARE(canvas->property("selectedShape").toString(), QStringLiteral("line"));
    QVERIFY(item("lineWidthSlider")->isVisible());
    QVERIFY(!item("sizeSlider")->isVisible());
    const QImage shown = grab();
    shown.save(kShots + QStringLiteral("/palette_shapes_panel.png"));

    // The wheel, scaled into 80 % of the palette's width, lies inside the palette's body.
    const QRectF body = palette->mapRectToScene(QRectF(0, 0, palette->width(), palette->height()));
    const QRectF wheelBox = wheel->mapRectToScene(QRectF(0, 0, wheel->width(), wheel->height()));
    QVERIFY(body.contains(wheelBox));
    QCOMPARE(qRound(wheelBox.width()), qRound(0.8 * 277));
    // The ring's pixels show inside the body: hue 90 at the top of the ring.
    const QColor top = shown.pixelColor(onWheel(QPointF(160, 20)));
    QVERIFY2(std::abs(top.hsvHue() - 90) < 6 && top.hsvSaturation() > 200, qPrintable(top.name()));

    // A line drawn on the page with the shape tool, above the palette.
    const QPoint page(386, 134);
    stroke(page + QPoint(850, 100), page + QPoint(1100, 100));
    QCOMPARE(canvas->layers().size(), 1);
    QCOMPARE(canvas->layers().first()->type(), int(ImageLayer::ImageLayerShape));
    const QImage drawn = grab();
    drawn.save(kShots + QStringLiteral("/palette_line.png"));
    // One pixel wide between two pixel rows: grey on the white page.
    QVERIFY(anyNear(drawn, page + QPoint(975, 100), [](QColor c) { return c.value() < 180; }));
    QVERIFY(!anyNear(drawn, page + QPoint(975, 130), [](QColor c) { return c.value() < 180; }));

    // With Shift held, a line 14 degrees off the horizontal is laid horizontal, as long as dragged:
    // from (850, 150) by (200, 50), length 206.2.
    const QPoint from = page + QPoint(850, 150);
    const QPoint to = page + QPoint(1050, 200);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::ShiftModifier, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(view.get(), from + (to - from) * i / 10);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::ShiftModifier, to);
    auto* level = qobject_cast<ShapeLayer*>(canvas->layers().last().data());
    QVERIFY(level);
    QCOMPARE(level->points().last(), QPointF(850 + 206, 150));
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
