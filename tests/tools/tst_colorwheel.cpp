// The colour wheel in a real window: sizes, hue and square presses sent to the window, what it
// announces, and what it draws, read from grabs of the window.

#include "colorwheel.h"
#include "toolsqml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A window with a mouse area under a wheel of the given size, both at the origin.
class WheelWindow
{
public:
    explicit WheelWindow(int side)
    {
        window.resize(side + 40, side + 40);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick 2.12\nimport ColorWheel 1.0\n"
                                         "Item {\n"
                                         "  property int pressesBeneath: 0\n"
                                         "  MouseArea { width: %1 + 40; height: %1 + 40;\n"
                                         "              onPressed: parent.pressesBeneath += 1 }\n"
                                         "  ColorWheel { objectName: 'wheel'; width: %1; height: %1 }\n"
                                         "}\n")
                              .arg(side)
                              .toUtf8(),
                          QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root)
            qWarning() << component.errors();
        root->setParentItem(window.contentItem());
        wheel = root->findChild<ColorWheel*>(QStringLiteral("wheel"));
        window.show();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&window); }

    // A grab after the wheel's latest repaint has reached the screen.
    QImage grab()
    {
        QTest::qWait(50);
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    ColorWheel* wheel = nullptr;
};

QPoint polar(double radius, double degrees, QPointF centre = QPointF(160, 160))
{
    const double a = degrees * M_PI / 180;
    return (centre + QPointF(radius * std::cos(a), -radius * std::sin(a))).toPoint();
}

bool isWhite(QColor c)
{
    return c.red() > 220 && c.green() > 220 && c.blue() > 220;
}

bool isBlack(QColor c)
{
    return c.red() < 50 && c.green() < 50 && c.blue() < 50;
}

} // namespace

class TestColorWheel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerToolsQmlTypes(); }

    void ringFollowsTheWidth_data();
    void ringFollowsTheWidth();
    void ringPressesSetTheHue_data();
    void ringPressesSetTheHue();
    void squarePressAnnouncesTwiceAndReleaseOnce();
    void greyKeepsTheHue();
    void unchangedColourRepaintsNothing();
    void squareDragIsPinnedToTheEdge();
    void hueMarkerColour_data();
    void hueMarkerColour();
};

void TestColorWheel::ringFollowsTheWidth_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("ring");
    QTest::addColumn<double>("ringProbe");
    QTest::addColumn<double>("discProbe");
    // Probes at 45 degrees: mid-ring, and on the white disc between the square and the ring
    // (the square's half side is (side / 2 - ring) / sqrt(2.1)).
    QTest::newRow("320") << 320 << 40 << 140.0 << 110.0;
    QTest::newRow("400") << 400 << 50 << 175.0 << 140.0;
    QTest::newRow("100 rounds 12.5 up") << 100 << 13 << 44.0 << 32.0;
}

void TestColorWheel::ringFollowsTheWidth()
{
    QFETCH(int, side);
    QFETCH(int, ring);
    QFETCH(double, ringProbe);
    QFETCH(double, discProbe);
    WheelWindow w(side);
    QVERIFY(w.wheel);
    QVERIFY(w.exposed());
    QCOMPARE(w.wheel->ringWidth(), ring);

    const QImage shown = w.grab();
    const QPointF centre(side / 2, side / 2);
    // Hue 45 lies at 45 degrees: (255, 191, 0).
    const QColor onRing = shown.pixelColor(polar(ringProbe, 45, centre));
    QVERIFY2(std::abs(onRing.hsvHue() - 45) <= 4 && onRing.hsvSaturation() > 230, qPrintable(onRing.name()));
    QVERIFY2(isWhite(shown.pixelColor(polar(discProbe, 45, centre))), "the disc inside the ring is white");
    // Outside the wheel the window's own background shows.
    QCOMPARE(shown.pixelColor(polar(side / 2 + 8, 45, centre)), shown.pixelColor(side + 30, side + 30));
}

void TestColorWheel::ringPressesSetTheHue_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("beneath");
    QTest::newRow("3 o'clock") << QPoint(300, 160) << 0 << 0;
    QTest::newRow("12 o'clock") << QPoint(160, 20) << 90 << 0;
    QTest::newRow("white disc counts as ring") << polar(100, 225) << 225 << 0;
    // 161.2 from the centre is within width / 2 + 2; 164 is not, and the press goes beneath.
    QTest::newRow("just inside the reach") << QPoint(274, 46) << 45 << 0;
    QTest::newRow("beyond the reach") << QPoint(276, 44) << -1 << 1;
}

void TestColorWheel::ringPressesSetTheHue()
{
    QFETCH(QPoint, press);
    QFETCH(int, hue);
    QFETCH(int, beneath);
    WheelWindow w(320);
    QVERIFY(w.exposed());
    w.wheel->setColor(QColor::fromHsv(300, 200, 180, 77));
    QSignalSpy changed(w.wheel, &ColorWheel::colorChanged);

    QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, press);
    QCOMPARE(w.root->property("pressesBeneath").toInt(), beneath);
    if (hue < 0) {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(w.wheel->color().hsvHue(), 300);
        return;
    }
    QCOMPARE(changed.count(), 1);
    const QColor colour = w.wheel->color();
    QCOMPARE(colour.hsvHue(), hue);
    // A ring press changes nothing else, the alpha included.
    QCOMPARE(colour.hsvSaturation(), 200);
    QCOMPARE(colour.value(), 180);
    QCOMPARE(colour.alpha(), 77);
}

void TestColorWheel::squarePressAnnouncesTwiceAndReleaseOnce()
{
    WheelWindow w(320);
    QVERIFY(w.exposed());
    QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 20));
    QSignalSpy changed(w.wheel, &ColorWheel::colorChanged);
    QSignalSpy selected(w.wheel, &ColorWheel::colorSelected);

    QTest::mousePress(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 160));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(selected.count(), 0);
    QTest::mouseRelease(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 160));
    QCOMPARE(selected.count(), 1);
    // The square's centre: half saturation and value, the hue from the ring press kept.
    const QColor colour = selected.at(0).at(0).value<QColor>();
    QCOMPARE(colour.hsvHue(), 90);
    QVERIFY2(std::abs(colour.hsvSaturation() - 128) <= 2, qPrintable(QString::number(colour.hsvSaturation())));
    QVERIFY2(std::abs(colour.value() - 128) <= 2, qPrintable(QString::number(colour.value())));
}

void TestColorWheel::greyKeepsTheHue()
{
    WheelWindow w(320);
    QVERIFY(w.exposed());
    // Near the square's right corner (the pure hue at full value), 70 pixels right of the centre.
    const QPoint nearHueCorner(230, 160);
    const QColor blackStart = w.grab().pixelColor(nearHueCorner);
    QVERIFY2(std::abs(blackStart.red() - blackStart.green()) < 8 && std::abs(blackStart.red() - blackStart.blue()) < 8,
             qPrintable(blackStart.name()));

    w.wheel->setColor(Qt::red);
    w.wheel->setColor(QColor(128, 128, 128));
    QCOMPARE(w.wheel->color().hsvHue(), 0);
    QCOMPARE(w.wheel->color().hsvSaturation(), 0);
    QCOMPARE(w.wheel->color().value(), 128);

    const QImage shown = w.grab();
    const QColor square = shown.pixelColor(nearHueCorner);
    QVERIFY2(square.red() > 180 && square.green() < 70 && square.blue() < 70, qPrintable(square.name()));
    // The hue marker stays at three o'clock (white: hue 0 is outside 21 ... 199).
    QVERIFY(isWhite(shown.pixelColor(polar(147, 0))));
}

void TestColorWheel::unchangedColourRepaintsNothing()
{
    WheelWindow w(320);
    QVERIFY(w.exposed());
    w.wheel->setColor(QColor(20, 140, 60));
    w.grab();
    QSignalSpy frames(&w.window, &QQuickWindow::frameSwapped);
    // On a busy machine the window system may ask for a frame of its own now and then: a frame after
    // the unchanged colour counts only when it comes in every one of three quiet spells.
    int spellsWithFrames = 0;
    for (int spell = 0; spell < 3; ++spell) {
        // Wait for a quiet window: 300 ms without a frame.
        for (int tries = 0; tries < 20; ++tries) {
            frames.clear();
            QTest::qWait(300);
            if (frames.isEmpty())
                break;
        }
        QVERIFY(frames.isEmpty());

        w.wheel->setColor(QColor(20, 140, 60));
        QTest::qWait(300);
        if (frames.isEmpty())
            break;
        ++spellsWithFrames;
    }
    QVERIFY2(spellsWithFrames < 3, "setting the current colour again repaints the wheel");

    w.wheel->setColor(QColor(20, 140, 61));
    QTRY_VERIFY(frames.count() > 0);
}

void TestColorWheel::squareDragIsPinnedToTheEdge()
{
    WheelWindow w(320);
    QVERIFY(w.exposed());
    QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 20));

    // The square rectangle is (77, 77, 166, 166) before its turn by 45 degrees: the middle of its
    // right edge, x 242 in its own frame, lies at (218, 218) on the screen.
    QTest::mousePress(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 160));
    QTest::mouseMove(&w.window, QPoint(218, 218));
    const QImage atEdge = w.grab();
    const QColor edgeColour = w.wheel->color();
    QTest::mouseMove(&w.window, QPoint(300, 300));
    const QImage beyond = w.grab();
    QTest::mouseRelease(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));

    QCOMPARE(edgeColour.hsvSaturation(), 255);
    QCOMPARE(w.wheel->color(), edgeColour);
    QCOMPARE(w.wheel->color().hsvHue(), 90);
    QCOMPARE(beyond, atEdge);
}

void TestColorWheel::hueMarkerColour_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<bool>("white");
    QTest::newRow("20") << 20 << true;
    QTest::newRow("21") << 21 << false;
    QTest::newRow("199") << 199 << false;
    QTest::newRow("200") << 200 << true;
}

void TestColorWheel::hueMarkerColour()
{
    QFETCH(int, hue);
    QFETCH(bool, white);
    WheelWindow w(320);
    QVERIFY(w.exposed());
    w.wheel->setColor(QColor::fromHsv(hue, 255, 255));
    const QImage shown = w.grab();
    // The marker: a circle of radius 7 about the middle of the ring (140 from the centre) at the hue.
    const QColor outer = shown.pixelColor(polar(147, hue));
    const QColor inner = shown.pixelColor(polar(133, hue));
    QVERIFY2(white ? isWhite(outer) : isBlack(outer), qPrintable(outer.name()));
    QVERIFY2(white ? isWhite(inner) : isBlack(inner), qPrintable(inner.name()));
}

QTEST_MAIN(TestColorWheel)
#include "tst_colorwheel.moc"
