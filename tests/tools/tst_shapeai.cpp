/*
 * Feeds a ShapeAI item synthetic mouse and touch strokes and checks what it reports when a stroke
 * ends. Helpers turn corner lists into dense point lists, which go to a real window as press,
 * moves and release; a signal spy records shapeCreated, whose arguments are a type number and a
 * list holding three points or one rectangle. What the item shows during a stroke is checked
 * separately, by painting it into an image and probing pixels. Window and item are replaced for
 * each test, so no unfinished stroke passes from one to the next.
 */
#include "shapeai.h"
#include "toolsqml.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

using Stroke = QVector<QPoint>;

// Points every few pixels along the straight segments through `corners`.
Stroke alongCorners(const QVector<QPointF>& corners, bool closed)
{
    Stroke stroke;
    // A closed outline has one more segment, from the last corner back to the first, which the
    // modulo below supplies: three corners give three segments closed and two open.
    const int segments = closed ? corners.size() : corners.size() - 1;
    for (int i = 0; i < segments; ++i) {
        const QPointF a = corners[i];
        const QPointF b = corners[(i + 1) % corners.size()];
        // At least one step, so a segment shorter than six pixels still gives its start. Each
        // segment leaves out its end, which the next one starts with, and the final end is added
        // after the loop: a line of 400 pixels makes 66 steps and 67 points.
        const int steps = qMax(1, int(QLineF(a, b).length() / 6));
        for (int s = 0; s < steps; ++s)
            stroke.append((a + (b - a) * (double(s) / steps)).toPoint());
    }
    stroke.append((closed ? corners.first() : corners.last()).toPoint());
    return stroke;
}

QVector<QPointF> regularPolygon(int sides, QPointF centre, double radius)
{
    QVector<QPointF> corners;
    for (int i = 0; i < sides; ++i) {
        // Starts at the top, since y grows downwards: for centre (300, 300) and radius 200 the
        // first corner is (300, 100).
        const double angle = -M_PI / 2 + 2 * M_PI * i / sides;
        corners.append(centre + radius * QPointF(std::cos(angle), std::sin(angle)));
    }
    return corners;
}

// A hand-drawn look: every point wobbles by up to two pixels around the ideal outline.
Stroke wobbled(Stroke stroke)
{
    // The offsets depend on the index alone, so each run draws the same stroke. They repeat every
    // five points: (-2, -2), (0, 1), (2, -1), (-1, 2), (1, 0).
    for (int i = 0; i < stroke.size(); ++i)
        stroke[i] += QPoint((i * 7) % 5 - 2, (i * 3) % 5 - 2);
    return stroke;
}

QVector<QPointF> triangleCorners()
{
    return {{100, 400}, {300, 100}, {500, 400}};
}

} // namespace

class TestShapeAI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recognisesMouseStrokes_data();
    void recognisesMouseStrokes();
    void triangleReportsItsCorners();
    void clicksAndOtherButtonsReportNothing();
    void twoFingersReportEachOnRelease();
    void strokeIsShownWhileDrawn();
    void cancelledTouchClearsItsStrokes();
    void registeredForQml();

private:
    void drawWithMouse(const Stroke& stroke, Qt::MouseButton button = Qt::LeftButton);
    // What the item paints, black lines on transparent.
    QImage render() const;

    // Owns the item through its content item, so resetting the window also deletes what `item`
    // points to.
    std::unique_ptr<QQuickWindow> window;
    ShapeAI* item = nullptr;
};

void TestShapeAI::initTestCase()
{
    // Has to be chosen before the first window exists, hence here and not in init(), which runs
    // before each test and data row.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestShapeAI::init()
{
    window = std::make_unique<QQuickWindow>();
    window->resize(600, 600);
    item = new ShapeAI(window->contentItem());
    // The item fills the window from its origin, so window coordinates in the events are also the
    // item's own.
    item->setSize(QSizeF(600, 600));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestShapeAI::cleanup()
{
    window.reset();
    item = nullptr;
}

void TestShapeAI::drawWithMouse(const Stroke& stroke, Qt::MouseButton button)
{
    // The stroke needs at least one point, as first() and last() may not be called on an empty
    // vector. The last point of a longer stroke is sent twice, by a move and by the release.
    QTest::mousePress(window.get(), button, Qt::NoModifier, stroke.first());
    for (int i = 1; i < stroke.size(); ++i)
        QTest::mouseMove(window.get(), stroke[i]);
    QTest::mouseRelease(window.get(), button, Qt::NoModifier, stroke.last());
}

void TestShapeAI::recognisesMouseStrokes_data()
{
    QTest::addColumn<Stroke>("stroke");
    // 0 comes with three corners, 1 and 2 with one bounding rectangle; 1 also covers pentagons and
    // straight lines.
    QTest::addColumn<int>("type"); // -1: nothing reported
    // A null rectangle leaves the bounds unchecked, as where the wobble shifts the outermost
    // points.
    QTest::addColumn<QRectF>("bounds");

    const QPointF centre(300, 300);
    Stroke circle;
    // Steps of 3 degrees; the 121st point repeats the first and closes the circle.
    for (int i = 0; i <= 120; ++i)
        circle.append((centre + 200 * QPointF(std::cos(i * M_PI / 60), std::sin(i * M_PI / 60))).toPoint());
    Stroke zigzag = alongCorners(
        {{100, 400}, {150, 200}, {200, 400}, {250, 200}, {300, 400}, {350, 200}, {400, 400}, {450, 200}, {500, 400}},
        false);
    Stroke sCurve;
    for (int x = 100; x <= 500; x += 4)
        sCurve.append(QPoint(x, int(300 + 150 * std::sin((x - 100) * 2 * M_PI / 400))));

    QTest::newRow("triangle") << alongCorners(triangleCorners(), true) << 0 << QRectF();
    QTest::newRow("wobbly triangle") << wobbled(alongCorners(triangleCorners(), true)) << 0 << QRectF();
    // Both edge pixels count: from 150 to 450 is 301 wide. The same rule makes a flat line one
    // pixel high.
    QTest::newRow("square") << alongCorners({{150, 150}, {450, 150}, {450, 450}, {150, 450}}, true) << 1
                            << QRectF(150, 150, 301, 301);
    QTest::newRow("wobbly square") << wobbled(alongCorners({{150, 150}, {450, 150}, {450, 450}, {150, 450}}, true)) << 1
                                   << QRectF();
    QTest::newRow("pentagon") << alongCorners(regularPolygon(5, centre, 200), true) << 1 << QRectF();
    // Six corners are too many for a rectangle: a hexagon counts as round.
    QTest::newRow("hexagon") << alongCorners(regularPolygon(6, centre, 200), true) << 2 << QRectF();
    QTest::newRow("circle") << circle << 2 << QRectF(100, 100, 401, 401);
    QTest::newRow("wobbly circle") << wobbled(circle) << 2 << QRectF();
    QTest::newRow("zig-zag") << zigzag << -1 << QRectF();
    QTest::newRow("s-curve") << sCurve << -1 << QRectF();
    QTest::newRow("straight line") << alongCorners({{100, 300}, {500, 300}}, false) << 1 << QRectF(100, 300, 401, 1);
    QTest::newRow("vertical line") << alongCorners({{250, 50}, {250, 550}}, false) << 1 << QRectF(250, 50, 1, 501);
}

void TestShapeAI::recognisesMouseStrokes()
{
    QFETCH(Stroke, stroke);
    QFETCH(int, type);
    QFETCH(QRectF, bounds);

    // Must exist before the stroke is drawn, as it records only later signals.
    QSignalSpy created(item, &ShapeAI::shapeCreated);
    drawWithMouse(stroke);

    if (type < 0) {
        QCOMPARE(created.count(), 0);
        return;
    }
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.at(0).at(0).toInt(), type);
    const QVariantList shape = created.at(0).at(1).toList();
    if (type == 0) {
        QCOMPARE(shape.size(), 3);
        return;
    }
    QCOMPARE(shape.size(), 1);
    // Checked before toRectF(), which would convert a QRect as well and hide a changed type.
    QCOMPARE(shape.first().userType(), int(QMetaType::QRectF));
    if (!bounds.isNull())
        QCOMPARE(shape.first().toRectF(), bounds);
}

void TestShapeAI::triangleReportsItsCorners()
{
    QSignalSpy created(item, &ShapeAI::shapeCreated);
    drawWithMouse(wobbled(alongCorners(triangleCorners(), true)));
    QCOMPARE(created.count(), 1);
    const QVariantList corners = created.at(0).at(1).toList();
    QCOMPARE(corners.size(), 3);
    // Corners may come in any order. The expected ones lie over 360 pixels apart, so with a
    // tolerance of 8 no reported corner can match two of them.
    for (const QPointF& expected : triangleCorners()) {
        bool found = false;
        for (const QVariant& corner : corners) {
            QCOMPARE(corner.userType(), int(QMetaType::QPoint));
            found = found || QLineF(corner.toPoint(), expected).length() <= 8;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("no corner near (%1, %2)").arg(expected.x()).arg(expected.y())));
    }
}

void TestShapeAI::clicksAndOtherButtonsReportNothing()
{
    QSignalSpy created(item, &ShapeAI::shapeCreated);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QCOMPARE(created.count(), 0);

    drawWithMouse(alongCorners(triangleCorners(), true), Qt::RightButton);
    QCOMPARE(created.count(), 0);

    // A finger tap has a single point too.
    QTouchDevice* device = QTest::createTouchDevice();
    // Each chain is sent as one touch event when its temporary ends with the statement.
    QTest::touchEvent(window.get(), device).press(0, QPoint(200, 200), window.get());
    QTest::touchEvent(window.get(), device).release(0, QPoint(200, 200), window.get());
    QCOMPARE(created.count(), 0);

    // The left button still works afterwards.
    drawWithMouse(alongCorners(triangleCorners(), true));
    QCOMPARE(created.count(), 1);
}

void TestShapeAI::twoFingersReportEachOnRelease()
{
    QTouchDevice* device = QTest::createTouchDevice();
    QSignalSpy created(item, &ShapeAI::shapeCreated);

    const Stroke triangle = alongCorners({{50, 250}, {150, 50}, {250, 250}}, true);
    Stroke circle;
    // One circle point for each triangle point, so a single loop can move both fingers by the same
    // index.
    for (int i = 0; i <= triangle.size() - 1; ++i) {
        const double angle = 2 * M_PI * i / (triangle.size() - 1);
        circle.append((QPointF(450, 400) + 100 * QPointF(std::cos(angle), std::sin(angle))).toPoint());
    }

    QTest::touchEvent(window.get(), device)
        .press(1, triangle.first(), window.get())
        .press(2, circle.first(), window.get());
    for (int i = 1; i < triangle.size(); ++i)
        QTest::touchEvent(window.get(), device).move(1, triangle[i], window.get()).move(2, circle[i], window.get());

    // Finger 2 is listed as still down: its stroke stays open while the triangle is reported.
    QTest::touchEvent(window.get(), device).release(1, triangle.last(), window.get()).stationary(2);
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.at(0).at(0).toInt(), 0);

    QTest::touchEvent(window.get(), device).release(2, circle.last(), window.get());
    QCOMPARE(created.count(), 2);
    QCOMPARE(created.at(1).at(0).toInt(), 2);
    const QRectF bounds = created.at(1).at(1).toList().first().toRectF();
    // From 350 to 550 with both edge pixels counted the centre is 450.5, so an exact 450 would
    // fail.
    QVERIFY(qAbs(bounds.center().x() - 450) <= 2 && qAbs(bounds.center().y() - 400) <= 2);
}

void TestShapeAI::strokeIsShownWhileDrawn()
{
    // While the button is down the stroke shows as a black line three pixels wide; after the
    // release nothing is left.
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(window.get(), QPoint(300, 100));

    const auto render = [this] {
        QImage picture(600, 600, QImage::Format_ARGB32_Premultiplied);
        picture.fill(0);
        QPainter painter(&picture);
        // Painting directly gives the present state without waiting for the window to draw a
        // frame.
        item->paint(&painter);
        return picture;
    };
    QImage shown = render();
    QCOMPARE(shown.pixel(200, 100), QRgb(0xff000000));
    QCOMPARE(shown.pixel(200, 99), QRgb(0xff000000));
    QCOMPARE(shown.pixel(200, 101), QRgb(0xff000000));
    QCOMPARE(shown.pixel(200, 103), QRgb(0));

    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    shown = render();
    QCOMPARE(shown.pixel(200, 100), QRgb(0));
}

QImage TestShapeAI::render() const
{
    QImage picture(600, 600, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    QPainter painter(&picture);
    item->paint(&painter);
    return picture;
}

// A touch sequence the system cancels (a gesture taken over, a window switch) never delivers its
// releases: the strokes collected so far go, nothing is reported, and the next touch starts afresh.
void TestShapeAI::cancelledTouchClearsItsStrokes()
{
    QTouchDevice* device = QTest::createTouchDevice();
    QSignalSpy created(item, &ShapeAI::shapeCreated);
    const Stroke square = alongCorners({{100, 100}, {300, 100}, {300, 300}, {100, 300}}, true);
    const Stroke triangle = alongCorners({{350, 550}, {450, 350}, {550, 550}}, true);

    QTest::touchEvent(window.get(), device).press(1, square.first(), window.get()).press(2, triangle.first(), window.get());
    // Stops one point short, so both strokes are still open at the cancel. The square has 133
    // points and the triangle 108, so finger 2 waits at its last but one point while finger 1 goes
    // on.
    for (int i = 1; i < square.size() - 1; ++i) {
        QTest::touchEvent(window.get(), device)
            .move(1, square[i], window.get())
            .move(2, triangle[qMin(i, triangle.size() - 2)], window.get());
    }
    QImage shown = render();
    QCOMPARE(shown.pixel(200, 100), QRgb(0xff000000));
    QCOMPARE(shown.pixel(450, 550), QRgb(0xff000000));

    // Built by hand, since the touch sequence helper has no cancel; the event carries no points.
    QTouchEvent cancel(QEvent::TouchCancel, device, Qt::NoModifier, Qt::TouchPointStates(), {});
    QCoreApplication::sendEvent(window.get(), &cancel);
    shown = render();
    QCOMPARE(shown.pixel(200, 100), QRgb(0));
    QCOMPARE(shown.pixel(450, 550), QRgb(0));

    // The fingers come up after the cancel: nothing to recognise.
    QTest::touchEvent(window.get(), device).release(1, square.last(), window.get()).release(2, triangle.last(), window.get());
    QCOMPARE(created.count(), 0);

    // A new stroke is recognised on its own, without the cancelled points.
    QTest::touchEvent(window.get(), device).press(3, triangle.first(), window.get());
    for (int i = 1; i < triangle.size(); ++i)
        QTest::touchEvent(window.get(), device).move(3, triangle[i], window.get());
    QTest::touchEvent(window.get(), device).release(3, triangle.last(), window.get());
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.at(0).at(0).toInt(), 0);
}

void TestShapeAI::registeredForQml()
{
    registerToolsQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import ShapeAI 1.0\nShapeAI { width: 10; height: 10 }", QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The cast proves that the QML name creates this C++ class.
    QVERIFY(qobject_cast<ShapeAI*>(object.data()));
}

QTEST_MAIN(TestShapeAI)
#include "tst_shapeai.moc"
