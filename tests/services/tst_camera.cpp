/*
 * Tests the camera monitor and the QML camera window with made-up cameras, so no hardware is
 * needed. A test changes the count in FakeCameras, the running monitor reads the list through the
 * function given to its constructor and signals a change, and the window follows. open() wires
 * list, monitor and scene together in a fixed order, and the tests then work the window with mouse
 * input and read its properties and screenshots. The waits lean on the monitor's one-second poll:
 * 1500 ms is enough for one round, while 900 ms is too short for one and so proves an
 * interruption.
 */
#include "cameramonitor.h"
#include "quickscene.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlProperty>
#include <QtTest>

#include <atomic>

namespace {

// The camera list behind the seam: n made-up cameras, n changed by the test.
struct FakeCameras
{
    // Atomic because the test changes it while the started monitor may be reading the list.
    std::atomic<int> count{0};
    // The values follow from the index, so a test can tell the cameras apart: index 1 gives
    // /dev/fake1, "Камера 2", position 1 and orientation 90.
    QList<CameraEntry> list() const
    {
        QList<CameraEntry> cameras;
        for (int i = 0; i < count; ++i)
            cameras.append(
                {QStringLiteral("/dev/fake%1").arg(i), QStringLiteral("Камера %1").arg(i + 1), i % 3, 90 * i});
        return cameras;
    }
};

// Takes the snapshot the way the canvas does: from the grab result, while the signal is delivered.
class ShotReceiver : public QObject
{
    Q_OBJECT
public:
    // Filled in step with mirrored: entry n of both lists belongs to the same signal.
    QList<QImage> images;
    QList<bool> mirrored;
public slots:
    void take(const QVariant& result, bool isMirrored)
    {
        // The image is read through the property system, so the type of the grab result need not
        // be known here. Without an object a null image is stored, which keeps the two lists
        // equally long.
        QObject* grab = qvariant_cast<QObject*>(result);
        images << (grab ? grab->property("image").value<QImage>() : QImage());
        mirrored << isMirrored;
    }
};

// The camera window in its scene, the monitor reading the made-up cameras.
struct CameraFixture
{
    // Declared first and so destroyed last: the monitor's function holds a pointer to this member,
    // and the monitor goes only with the scene's engine. For the same reason a fixture must not be
    // copied or moved once open() has run.
    FakeCameras cameras;
    // Not owned through this pointer; open() ties the deletion to the end of the scene's engine.
    CameraMonitor* monitor = nullptr;
    std::unique_ptr<QuickScene> scene;
    // Stays null if open() fails before it finds the window, which is why the callers check it
    // first.
    QQuickItem* window = nullptr;
};

// A missing object gives an invalid QVariant, so a check on it fails with a readable comparison
// instead of a crash.
QVariant prop(QObject* object, const char* name)
{
    return object ? object->property(name) : QVariant();
}

} // namespace

class TestCamera : public QObject
{
    Q_OBJECT

private slots:
    void monitorReportsCountChanges();
    void monitorListsCamerasForQml();
    void resolutionChoice_data();
    void resolutionChoice();
    void windowWithoutCamera();
    void windowControls();
    void cameraPluggedInWhileOpen();
    void mirroredSnapshot();

private:
    // The scene with count cameras; with show, the window opened and faded in.
    void open(CameraFixture& fixture, int count, bool show);
};

void TestCamera::monitorReportsCountChanges()
{
    FakeCameras cameras;
    // Set before the monitor exists, so one camera is its starting point and must not be reported
    // as a change.
    cameras.count = 1;
    CameraMonitor monitor(nullptr, nullptr, [&cameras]() { return cameras.list(); });
    int changes = 0;
    // With this as the context, a signal from another thread is delivered in the test's thread
    // while the test waits, so the plain int needs no lock.
    connect(&monitor, &CameraMonitor::availableCamerasChanged, this, [&changes]() { ++changes; });

    monitor.start();
    QTest::qWait(300);
    QCOMPARE(changes, 0);
    cameras.count = 2;
    QTRY_COMPARE_WITH_TIMEOUT(changes, 1, 1500);
    cameras.count = 0;
    // Going from two cameras to none is one change, not two: a signal stands for a new count, not
    // for a single camera.
    QTRY_COMPARE_WITH_TIMEOUT(changes, 2, 1500);

    // The released permit ends the wait: the loop is over well before its one-second poll.
    monitor.interrupt();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isFinished(), 900);

    // A new start clears the interruption and watches again.
    monitor.start();
    cameras.count = 3;
    // The counter runs on from the two earlier changes, so 3 means one report since the restart.
    QTRY_COMPARE_WITH_TIMEOUT(changes, 3, 1500);
    QVERIFY(monitor.isRunning());

    // At quit the loop is interrupted and waited for.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    // Checked without waiting: the signal is emitted in this thread, so its handler must have seen
    // the loop end before the call returned. Emitting it does not quit the application.
    QVERIFY(monitor.isFinished());
}

void TestCamera::monitorListsCamerasForQml()
{
    FakeCameras cameras;
    cameras.count = 2;
    QJSEngine engine;
    // The monitor is not started in this test; the list has to be available without the loop.
    CameraMonitor monitor(&engine, nullptr, [&cameras]() { return cameras.list(); });
    const QJSValue list = monitor.availableCameras();
    QVERIFY(list.isArray());
    QCOMPARE(list.property(QStringLiteral("length")).toInt(), 2);
    const QJSValue second = list.property(1);
    QCOMPARE(second.property(QStringLiteral("deviceId")).toString(), QStringLiteral("/dev/fake1"));
    QCOMPARE(second.property(QStringLiteral("displayName")).toString(), QStringLiteral("Камера 2"));
    QCOMPARE(second.property(QStringLiteral("position")).toInt(), 1);
    QCOMPARE(second.property(QStringLiteral("orientation")).toInt(), 90);
    cameras.count = 0;
    // The second call must read the cameras afresh and not return a remembered list.
    QCOMPARE(monitor.availableCameras().property(QStringLiteral("length")).toInt(), 0);
}

void TestCamera::open(CameraFixture& fixture, int count, bool show)
{
    fixture.cameras.count = count;
    fixture.scene = std::make_unique<QuickScene>();
    QuickScene* scene = fixture.scene.get();
    FakeCameras* cameras = &fixture.cameras;
    // As at start-up: the engine given, no parent.
    fixture.monitor = new CameraMonitor(scene->engine(), nullptr, [cameras]() { return cameras->list(); });
    CameraMonitor* monitor = fixture.monitor;
    // The monitor has no parent, so the end of the engine it was given deletes it. As the monitor
    // is also the context, the connection vanishes if it is deleted earlier.
    connect(scene->engine(), &QObject::destroyed, monitor, [monitor]() { delete monitor; });
    // Comes before load() so that the name is there when the QML is first evaluated.
    scene->publish(QStringLiteral("camMonitor"), monitor);
    QVERIFY(scene->load(QStringLiteral("test/CameraScene.qml"), QPoint(0, 0)));
    fixture.window = scene->item(QStringLiteral("cameraWindow"));
    QVERIFY(fixture.window);
    if (!show)
        return;
    QMetaObject::invokeMethod(fixture.window, "show");
    // Waits for the fade to finish, so that clicks and screenshots meet a fully visible window.
    QTRY_COMPARE(fixture.window->opacity(), 1.0);
}

// The rows together fix the rule: the largest size among the known ones wins wherever it stands in
// the list, an unknown size is passed over even if it is larger, and only a list without known
// sizes falls back to its last entry.
void TestCamera::resolutionChoice_data()
{
    QTest::addColumn<QVariantList>("offered");
    QTest::addColumn<QSize>("chosen");
    QTest::newRow("VGA and HD") << QVariantList{QSize(640, 480), QSize(1280, 720)} << QSize(1280, 720);
    QTest::newRow("none known: the last") << QVariantList{QSize(800, 600), QSize(1024, 768)} << QSize(1024, 768);
    QTest::newRow("full HD first") << QVariantList{QSize(1920, 1080), QSize(640, 480), QSize(1280, 720)}
                                   << QSize(1920, 1080);
    QTest::newRow("larger unknown ignored") << QVariantList{QSize(1280, 720), QSize(2560, 1440)} << QSize(1280, 720);
    QTest::newRow("nothing offered") << QVariantList{} << QSize();
}

void TestCamera::resolutionChoice()
{
    QFETCH(QVariantList, offered);
    QFETCH(QSize, chosen);
    CameraFixture fixture;
    open(fixture, 0, false);
    QObject* window = fixture.window;
    QVERIFY(window);
    // Functions written in QML take and return QVariant when called from C++, so both the argument
    // and the result are wrapped.
    QVariant result;
    QVERIFY(QMetaObject::invokeMethod(window, "chooseResolution", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, QVariant(offered))));
    // A QVariant that holds no size converts to the invalid QSize(), so the row with nothing
    // offered also accepts a function that returns no value.
    QCOMPARE(result.toSize(), chosen);
}

// Opens the scene without showing the window, because the hidden state before show() is part of
// the test. Centring the 380 by 275 window in 1280 by 720 gives (450, 222), the half pixel of
// 222.5 being dropped.
void TestCamera::windowWithoutCamera()
{
    CameraFixture fixture;
    open(fixture, 0, false);
    QVERIFY(fixture.window);
    QVERIFY(!fixture.window->isVisible());
    QMetaObject::invokeMethod(fixture.window, "show");
    QTRY_COMPARE(fixture.window->opacity(), 1.0);
    auto& scene = fixture.scene;
    CameraMonitor* monitor = fixture.monitor;
    QQuickItem* window = fixture.window;
    // Centred in the parent, rounded down.
    QCOMPARE(window->position(), QPointF((1280 - 380) / 2, (720 - 275) / 2));
    // The test never starts the monitor itself; showing the window has to do it.
    QVERIFY(monitor->isRunning());

    QCOMPARE(prop(window, "isCameraAvailable").toBool(), false);
    QQuickItem* reload = scene->item(QStringLiteral("reloadButton"));
    QVERIFY(reload->isVisible());
    QCOMPARE(reload->width(), 45.0);
    QCOMPARE(QuickScene::at(reload), QuickScene::at(window));
    QQuickItem* text = scene->item(QStringLiteral("noCameraText"));
    QVERIFY(text->isVisible());
    QCOMPARE(text->property("text").toString(), QStringLiteral("Пожалуйста, подключите веб-камеру"));
    for (const char* name : {"rotateButton", "mirrorButton", "snapshotButton"}) {
        QQuickItem* button = scene->item(QLatin1String(name));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->opacity(), 0.5);
    }

    // The request text is drawn in grey a quarter of the height above the centre.
    const QImage shot = scene->screenshot(QStringLiteral("camera_no_camera"));
    const QRect textBand = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toRect();
    // 275 / 4 is 68 in whole numbers, and 5 pixels are allowed for rounding and font height: the
    // middle of the text must lie more than 63 pixels above the window's centre.
    QVERIFY(textBand.center().y() < QuickScene::at(window).y() - 275 / 4 + 5);
    int grey = 0;
    for (int y = textBand.top(); y <= textBand.bottom(); ++y)
        for (int x = textBand.left(); x <= textBand.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Grey means that the three channels are nearly equal and not too bright: (128, 128,
            // 128) counts, a light background of (230, 230, 230) does not.
            if (c.red() < 200 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8)
                ++grey;
        }
    // The text item could be visible and still draw nothing; more than 100 grey pixels show that
    // letters are really there. A failure prints the number found.
    QVERIFY2(grey > 100, qPrintable(QString::number(grey)));

    // The close button hides the window and interrupts the monitor without waiting for it.
    scene->moveAndClick(scene->item(QStringLiteral("closeButton")));
    QTRY_VERIFY(!window->isVisible());
    // Less than one poll, so the loop must have been woken and did not just come round by itself.
    QTRY_VERIFY_WITH_TIMEOUT(monitor->isFinished(), 900);
}

void TestCamera::windowControls()
{
    CameraFixture fixture;
    open(fixture, 1, true);
    QVERIFY(fixture.window);
    auto& scene = fixture.scene;
    QQuickItem* window = fixture.window;
    QCOMPARE(prop(window, "isCameraAvailable").toBool(), true);

    // Rotation steps through the four quarter turns and back to 0.
    QQuickItem* viewfinder = scene->item(QStringLiteral("viewfinder"));
    QQuickItem* rotate = scene->item(QStringLiteral("rotateButton"));
    QCOMPARE(rotate->opacity(), 1.0);
    // Each click adds 90 degrees, and the fourth wraps from 270 to 0.
    for (int expected : {90, 180, 270, 0}) {
        scene->moveAndClick(rotate);
        QCOMPARE(viewfinder->property("orientation").toInt(), expected);
    }

    // Maximize fills the parent above the other windows; restoring returns to the stored geometry.
    const QRectF normal(window->position(), window->size());
    QQuickItem* maximize = scene->item(QStringLiteral("maximizeButton"));
    scene->moveAndClick(maximize);
    QTRY_COMPARE(QRectF(window->position(), window->size()), QRectF(0, 0, 1280, 720));
    QCOMPARE(window->z(), 2.0);
    // The geometry to return to must be stored while the window is maximized, since position and
    // size now hold the full area.
    QCOMPARE(prop(window, "normalArea").toRectF(), normal);
    QVERIFY(!scene->item(QStringLiteral("leftHandle"))->isVisible());
    scene->moveAndClick(maximize);
    QTRY_COMPARE(QRectF(window->position(), window->size()), normal);
    QCOMPARE(window->z(), 0.0);

    // The right corner handle drags the right and bottom edges, never below the minimum size.
    QQuickItem* right = scene->item(QStringLiteral("rightHandle"));
    QVERIFY(right->isVisible());
    const QPoint handle = QuickScene::at(right);
    // From 380 by 275, a drag of (100, 50) gives 480 by 325.
    scene->drag(handle, handle + QPoint(100, 50));
    QCOMPARE(window->size(), QSizeF(480, 325));
    // Without a limit this drag would give 80 by -75; the size stops at the minimum of 360 by 255.
    scene->drag(QuickScene::at(right), QuickScene::at(right) - QPoint(400, 400));
    QCOMPARE(window->size(), QSizeF(360, 255));
    // The left one drags the left and bottom edges; the right edge stays.
    const qreal rightEdge = window->x() + window->width();
    QQuickItem* left = scene->item(QStringLiteral("leftHandle"));
    // Moving 50 to the left widens the window from 360 to 410 and moves x by the same amount,
    // while 30 down makes the height 285.
    scene->drag(QuickScene::at(left), QuickScene::at(left) + QPoint(-50, 30));
    QCOMPARE(QRectF(window->position(), window->size()), QRectF(rightEdge - 410, window->y(), 410, 285));
    // 410 - 200 would be 210, below the minimum. The width stops at 360 and x must stop with it,
    // or the window would be pushed to the right.
    scene->drag(QuickScene::at(left), QuickScene::at(left) + QPoint(200, 0));
    QCOMPARE(QRectF(window->position(), window->size()), QRectF(rightEdge - 360, window->y(), 360, 285));

    // Without a mouse movement the controls hide after 5000 ms; a movement brings them back.
    QCOMPARE(prop(window, "isShowControls").toBool(), true);
    // The time counts from the last mouse movement, the end of the drag above, so 7000 ms leaves a
    // margin over the 5000.
    QTRY_COMPARE_WITH_TIMEOUT(prop(window, "isShowControls").toBool(), false, 7000);
    QTRY_COMPARE(rotate->parentItem()->opacity(), 0.0);
    // Two different points, so at least one of them is a real change of position wherever the
    // pointer was before.
    QTest::mouseMove(&scene->view, QuickScene::at(window) + QPoint(3, 3));
    QTest::mouseMove(&scene->view, QuickScene::at(window) + QPoint(9, 9));
    QTRY_COMPARE(prop(window, "isShowControls").toBool(), true);
}

void TestCamera::cameraPluggedInWhileOpen()
{
    CameraFixture fixture;
    open(fixture, 0, true);
    QVERIFY(fixture.window);
    auto& scene = fixture.scene;
    FakeCameras& cameras = fixture.cameras;
    CameraMonitor* monitor = fixture.monitor;
    QQuickItem* window = fixture.window;
    QVERIFY(monitor->isRunning());
    QVERIFY(scene->item(QStringLiteral("reloadButton"))->isVisible());

    cameras.count = 2;
    // The change has to pass from the list through the monitor's poll and signal to the window's
    // property; nothing in the test reloads the window by hand.
    QTRY_COMPARE_WITH_TIMEOUT(prop(window, "isCameraAvailable").toBool(), true, 1500);
    QVERIFY(!scene->item(QStringLiteral("reloadButton"))->isVisible());
    // The first camera is selected without any click.
    QCOMPARE(scene->item(QStringLiteral("cameraChooser"))->property("displayText").toString(),
             QStringLiteral("Камера 1"));
    QTRY_COMPARE(scene->item(QStringLiteral("snapshotButton"))->opacity(), 1.0);

    cameras.count = 0;
    QTRY_COMPARE_WITH_TIMEOUT(prop(window, "isCameraAvailable").toBool(), false, 1500);
    // The chooser must not go on showing the name of a camera that is gone.
    QCOMPARE(scene->item(QStringLiteral("cameraChooser"))->property("displayText").toString(), QString());
}

// Checks the mirroring twice on the same video: on screen the bars must be reversed, while the
// grabbed picture must be in its original order and carry only the flag. Were both mirrored, the
// canvas would turn the picture back.
void TestCamera::mirroredSnapshot()
{
    CameraFixture fixture;
    open(fixture, 1, true);
    QVERIFY(fixture.window);
    auto& scene = fixture.scene;
    QQuickItem* window = fixture.window;
    QMetaObject::invokeMethod(scene->root(), "useTestVideo");
    QQuickItem* viewfinder = scene->item(QStringLiteral("viewfinder"));
    // The source rectangle has no width until the video's size is known; the short wait after it
    // gives a frame time to be drawn.
    QTRY_VERIFY_WITH_TIMEOUT(viewfinder->property("sourceRect").toRectF().width() > 0, 10000);
    QTest::qWait(300);

    scene->moveAndClick(scene->item(QStringLiteral("mirrorButton")));
    QCOMPARE(prop(window, "isMirrored").toBool(), true);
    QTest::qWait(200);

    // On screen the bars run mirrored: blue at the left, light grey at the right.
    const QImage shown = scene->screenshot(QStringLiteral("camera_mirrored"));
    // contentRect is the part of the item that the video covers, so empty margins around the
    // picture do not shift the sample points.
    const QRectF picture = viewfinder->mapRectToScene(viewfinder->property("contentRect").toRectF());
    const int barY = int(picture.top() + picture.height() * 0.3);
    // A fourteenth of the width is the middle of the outermost seventh, well away from the edges
    // of a bar.
    const QColor shownLeft = shown.pixelColor(int(picture.left() + picture.width() / 14), barY);
    const QColor shownRight = shown.pixelColor(int(picture.right() - picture.width() / 14), barY);
    // Wide limits instead of exact colours, since video decoding and scaling shift the values a
    // little.
    QVERIFY2(shownLeft.blue() > 150 && shownLeft.red() < 60 && shownLeft.green() < 60, qPrintable(shownLeft.name()));
    QVERIFY2(shownRight.red() > 150 && shownRight.green() > 150 && shownRight.blue() > 150,
             qPrintable(shownRight.name()));

    ShotReceiver shots;
    // The signal is declared in QML and has no C++ member to point to, so it is connected by its
    // text signature. This must happen before the click.
    connect(window, SIGNAL(takeScreenshot(QVariant, bool)), &shots, SLOT(take(QVariant, bool)));
    scene->moveAndClick(scene->item(QStringLiteral("snapshotButton")));
    QTRY_COMPARE(shots.mirrored, QList<bool>{true});
    // The picture is the viewfinder's own; the canvas mirrors it by the flag.
    // The grab result goes to the canvas's addScreenshot as it is.
    const QImage image = shots.images.first();
    QVERIFY(!image.isNull());
    // Kept only for looking at; the test does not depend on whether saving worked.
    image.save(qEnvironmentVariable("PAGEMOOR_GRAB_DIR", QDir::tempPath()) + QStringLiteral("/camera_snapshot.png"));
    // The order is the reverse of the screen: light grey at the left and blue at the right.
    const QColor left = image.pixelColor(image.width() / 14, int(image.height() * 0.3));
    const QColor right = image.pixelColor(image.width() - image.width() / 14, int(image.height() * 0.3));
    QVERIFY2(left.red() > 150 && left.green() > 150 && left.blue() > 150, qPrintable(left.name()));
    QVERIFY2(right.blue() > 150 && right.red() < 60 && right.green() < 60, qPrintable(right.name()));
    // Taking the snapshot also closes the window.
    QTRY_VERIFY(!window->isVisible());
}

// The application object must exist before the tests run, as they open windows and wait in the
// event loop. The exit code is the result of qExec(), which is zero only if no test failed.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestCamera test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_camera.moc"
