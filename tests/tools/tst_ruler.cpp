/*
 * Checks Ruler's two answers: whether a point is close enough to the guide, and where a tool of a
 * given width lands beside it. The table-driven tests build a new Ruler for each row, so no row
 * sees another's state. The remaining tests cover repeated snapping, a guide whose ends coincide
 * and the properties as written by a QML document.
 */
#include "ruler.h"
#include "toolsqml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <cmath>

class TestRuler : public QObject
{
    Q_OBJECT

private slots:
    void isNear_data();
    void isNear();
    void snapToEdge_data();
    void snapToEdge();
    void snapIsIdempotent();
    void guideWithoutLength();
    void qmlWritesTheGuide();
};

void TestRuler::isNear_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("near");

    const QPointF s(100, 100), e(400, 100);
    // Near means less than 30 pixels from the segment, the limit itself excluded. Past an end the
    // distance runs to that end: (80, 105) is hypot(20, 5), about 20.6, from the start.
    QTest::newRow("25 off the edge") << s << e << QPoint(250, 125) << true;
    QTest::newRow("30 off the edge") << s << e << QPoint(250, 130) << false;
    QTest::newRow("29 above the edge") << s << e << QPoint(250, 71) << true;
    QTest::newRow("20 past the start") << s << e << QPoint(80, 105) << true;
    QTest::newRow("40 past the start") << s << e << QPoint(60, 100) << false;
    QTest::newRow("29 past the end") << s << e << QPoint(429, 100) << true;
    QTest::newRow("31 past the end") << s << e << QPoint(431, 100) << false;
    // A slanted edge measures the distance across the line, not along an axis.
    QTest::newRow("slanted, 21 across") << QPointF(0, 0) << QPointF(300, 300) << QPoint(150, 180) << true;
    QTest::newRow("slanted, 35 across") << QPointF(0, 0) << QPointF(300, 300) << QPoint(150, 200) << false;
}

void TestRuler::isNear()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(QPoint, point);
    QFETCH(bool, near);

    Ruler ruler;
    ruler.setRulerStart(start);
    ruler.setRulerEnd(end);
    QCOMPARE(ruler.isNear(point), near);
}

void TestRuler::snapToEdge_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("toolWidth");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPointF>("snapped");

    const QPointF s(100, 100), e(400, 100);
    QTest::newRow("onto the edge") << s << e << 0.0 << QPoint(250, 125) << QPointF(250, 100);
    // The result lies half the tool width off the edge, on the side (dy, -dx) for a unit direction
    // (dx, dy). Running right that is up, 100 - 10 = 90, whichever side the point is on.
    QTest::newRow("half a 20 tool above") << s << e << 20.0 << QPoint(250, 125) << QPointF(250, 90);
    QTest::newRow("from above the edge") << s << e << 20.0 << QPoint(250, 60) << QPointF(250, 90);
    // Run right to left, the normal side is below.
    QTest::newRow("reversed edge") << e << s << 20.0 << QPoint(250, 125) << QPointF(250, 110);
    // Running down, the direction is (0, 1) and the offset side (1, 0), so x is 50 + 5.
    QTest::newRow("vertical edge") << QPointF(50, 0) << QPointF(50, 200) << 10.0 << QPoint(70, 120) << QPointF(55, 120);
    QTest::newRow("slanted edge") << QPointF(0, 0) << QPointF(100, 100) << 0.0 << QPoint(0, 100) << QPointF(50, 50);
}

void TestRuler::snapToEdge()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, toolWidth);
    QFETCH(QPoint, point);
    QFETCH(QPointF, snapped);

    Ruler ruler;
    ruler.setRulerStart(start);
    ruler.setRulerEnd(end);
    ruler.setToolWidth(toolWidth);
    const QPointF result = ruler.snapToEdge(point);
    QVERIFY2(std::hypot(result.x() - snapped.x(), result.y() - snapped.y()) < 1e-9,
             qPrintable(QStringLiteral("got (%1, %2)").arg(result.x()).arg(result.y())));
}

void TestRuler::snapIsIdempotent()
{
    Ruler ruler;
    ruler.setRulerStart(QPointF(100, 100));
    ruler.setRulerEnd(QPointF(400, 100));
    for (double width : {0.0, 20.0}) {
        ruler.setToolWidth(width);
        const QPointF once = ruler.snapToEdge(QPoint(250, 125));
        // The offset has to be measured from the edge and not from the given point, or the first
        // result (250, 90) would move on to (250, 80).
        QCOMPARE(ruler.snapToEdge(once.toPoint()), once);
    }
}

void TestRuler::guideWithoutLength()
{
    // A guide of no length has no direction to snap along: points stay where they are.
    Ruler ruler;
    ruler.setRulerStart(QPointF(100, 100));
    ruler.setRulerEnd(QPointF(100, 100));
    ruler.setToolWidth(20);
    QCOMPARE(ruler.snapToEdge(QPoint(120, 110)), QPointF(120, 110));
    // Only the distance to the single point counts here: (110, 110) is about 14.1 away, (130, 100)
    // exactly 30 and so outside.
    QVERIFY(ruler.isNear(QPoint(110, 110)));
    QVERIFY(!ruler.isNear(QPoint(130, 100)));
}

void TestRuler::qmlWritesTheGuide()
{
    // The types must be registered before setData compiles the text, or its import fails.
    registerToolsQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import PageRuler 1.0\n"
                      "PageRuler { objectName: \"pageruler\"; rulerEnabled: true;"
                      " rulerStart: Qt.point(100, 100); rulerEnd: Qt.point(400, 100) }",
                      QUrl());
    // Declared after the engine and the component, so it is destroyed before them.
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* ruler = qobject_cast<Ruler*>(object.data());
    QVERIFY(ruler);
    QVERIFY(ruler->rulerEnabled());
    QCOMPARE(ruler->rulerEnd(), QPointF(400, 100));
    QVERIFY(ruler->isNear(QPoint(250, 125)));
}

QTEST_MAIN(TestRuler)
#include "tst_ruler.moc"
