// Desktop capture on a real X server: a full-screen grey window with a coloured one above it, and
// rectangles that overlap the coloured window's corners or leave the desktop.

#include "desktopcapture.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// Differs from black and from each row's window colour, so every pixel tells which of the three
// regions it came from.
const QColor backdrop(128, 128, 128);

// A plain window of one colour exactly where it is put; no window manager moves it.
std::unique_ptr<QWidget> colouredWindow(const QRect& geometry, const QColor& colour)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                         Qt::X11BypassWindowManagerHint);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setGeometry(geometry);
    window->show();
    // Without a window manager the stacking is left to the X server, so the window is put on top
    // explicitly.
    window->raise();
    return window;
}

} // namespace

class TestDesktopCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void capturesWhatIsShown_data();
    void capturesWhatIsShown();
};

void TestDesktopCapture::initTestCase()
{
    // A skip here skips the whole test case, since this slot runs before the others.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the X server of the test run");
    // The rows' numbers are worked out for this screen size, and a ratio of 1 makes widget
    // coordinates equal to picture pixels.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
}

void TestDesktopCapture::capturesWhatIsShown_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QRect>("area");
    // Where the coloured window lies in the captured picture; outside it the backdrop shows, and
    // what lies outside the 1920 x 1080 desktop is black.
    QTest::addColumn<QRect>("windowPart");
    QTest::addColumn<QRect>("desktopPart");

    // The window starts 50 right of and 50 below the area's corner, which leaves 100 - 50 = 50
    // columns and 80 - 50 = 30 rows of it.
    QTest::newRow("over the top-left corner") << QRect(200, 150, 300, 200) << QColor(220, 30, 40)
                                              << QRect(150, 100, 100, 80) << QRect(50, 50, 50, 30)
                                              << QRect(0, 0, 100, 80);
    // The window's last pixel is (499, 349), so from (460, 320) it fills 40 x 30 at the picture's
    // origin.
    QTest::newRow("over the bottom-right corner") << QRect(200, 150, 300, 200) << QColor(30, 200, 60)
                                                  << QRect(460, 320, 90, 70) << QRect(0, 0, 40, 30)
                                                  << QRect(0, 0, 90, 70);
    // The window reaches the desktop's last pixel (1919, 1079), so both parts are the same 50 x 50
    // and no backdrop shows.
    QTest::newRow("past the desktop's right and bottom")
        << QRect(1800, 1000, 120, 80) << QColor(40, 60, 230) << QRect(1870, 1030, 100, 90) << QRect(0, 0, 50, 50)
        << QRect(0, 0, 50, 50);
    // The desktop's origin lands at (40, 30) in the picture, leaving 60 x 70 of desktop; the
    // window covers all but the lowest 10 rows.
    QTest::newRow("past the desktop's left and top") << QRect(0, 0, 60, 60) << QColor(240, 200, 20)
                                                     << QRect(-40, -30, 100, 100) << QRect(40, 30, 60, 60)
                                                     << QRect(40, 30, 60, 70);
}

void TestDesktopCapture::capturesWhatIsShown()
{
    QFETCH(QRect, window);
    QFETCH(QColor, colour);
    QFETCH(QRect, area);
    QFETCH(QRect, windowPart);
    QFETCH(QRect, desktopPart);

    // Shown first so that the coloured window comes to lie above it. Both pointers destroy their
    // windows on leaving the function, also after a failed check, so the next row starts without
    // them.
    const auto back = colouredWindow(QRect(0, 0, 1920, 1080), backdrop);
    QVERIFY(QTest::qWaitForWindowExposed(back.get()));
    const auto front = colouredWindow(window, colour);
    QVERIFY(QTest::qWaitForWindowExposed(front.get()));

    // The server shows the windows a moment after they are exposed.
    QImage picture;
    // Each try grabs afresh, then looks at one pixel in the window's middle. The last grab stays
    // in the picture for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT((picture = DesktopCapture::grab(area),
                              picture.pixelColor(windowPart.center()) == colour),
                             5000);
    // The size must match even where the area leaves the desktop: the picture is padded, not
    // cropped.
    QCOMPARE(picture.size(), area.size());
    QCOMPARE(picture.format(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The window is asked first because its part lies within the desktop's part in every
            // row; the other way round, backdrop would be expected where the window shows.
            const QColor expected = windowPart.contains(x, y)    ? colour
                                    : desktopPart.contains(x, y) ? backdrop
                                                                 : QColor(Qt::black);
            // The comparison takes in alpha, so the black outside the desktop must be opaque. The
            // first wrong pixel ends the row.
            if (picture.pixelColor(x, y) != expected) {
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(picture.pixelColor(x, y).name(QColor::HexArgb),
                                          expected.name(QColor::HexArgb))));
            }
        }
    }
}

QTEST_MAIN(TestDesktopCapture)
#include "tst_desktopcapture.moc"
