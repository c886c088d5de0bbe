// The gallery viewer and the video player in a real window, opened through the real canvas's layer
// buttons, driven by clicks on the window and checked on grabbed pixels.

#include "canvasqml.h"
#include "gallerylayer.h"
#include "grabfolder.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "picturefileprovider.h"
#include "projectqml.h"
#include "videolayer.h"

#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One fill per generated picture: index n here is also index n in files, so the centre pixel tells
// which picture is shown. Two different entries are more than 12 apart in at least one channel,
// which closeTo relies on.
const QList<QColor> kColours{QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 60, 220), QColor(240, 200, 20),
                             QColor(200, 40, 200)};

// Items below `root` in the visual tree with the given object name (carousel items have no QObject
// parent, only a visual one).
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    // Depth-first from the children of root; root itself is not tested. A matching child is
    // searched as well, so nested matches are found too.
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

// The tolerance holds for each channel separately and is strict: a red of 220 accepts 209 to 231.
// Alpha is not compared.
bool closeTo(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

QString colourName(QColor c)
{
    return c.name();
}

} // namespace

// Each case drives a fresh window built in init, while the generated pictures and the source clip
// are made once and shared. A case opens a viewer through layer button 0 or by calling the player,
// sends input in window coordinates, then polls QML properties and grabbed pixels, because
// animations, loading and playback run on in the event loop.
class TestViewers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest knows these three by name: initTestCase runs once before the cases, init and cleanup
    // run around every test function and around every row of its data table.
    void initTestCase();
    void init();
    void cleanup();

    // QtTest runs the _data slot first, to fill the table for the slot of the same name without
    // the suffix.
    void galleryShowsAndWraps_data();
    void galleryShowsAndWraps();
    void galleryCloses();
    void galleryHoldsAtMostThreePictures();
    void galleryZoomStopsAndSwipeResets();
    void galleryControlTapsKeepTheControls_data();
    void galleryControlTapsKeepTheControls();
    void pinchKeepsThePointUnderItsCentre();

    void playerOpensEmpty();
    void clipPlaysThroughTheLayerButton();
    void timelineReleaseAtSamePositionSeeksAgain();
    void timelineHandleDragsAndKeepsItsShareOfTheBar();

private:
    QQuickItem* item(const char* name) const;
    QVariant call(QQuickItem* target, const char* method, const QVariant& argument = QVariant());
    void click(QQuickItem* target);
    QColor centrePixel();
    QString shownFile() const;
    void openGallery(const QStringList& files);
    QString saveShot(const QString& name);

    // Holds the pictures and the source clip; the folder is deleted with the test object.
    QTemporaryDir pictures;
    // Full paths of the single-colour pictures, in the order of kColours. The ramp of the pinch
    // test is not added, so the indexes stay matched.
    QStringList files;
    // The bare file name, used for the source in pictures, for its copy in the video folder and
    // for the VideoLayer.
    QString clipName;
    // Owns the window, its QML engine and the scene, and with them every item the tests look up.
    QScopedPointer<QQuickView> view;
    // Not owned: it points into the scene of view and is valid only between init and cleanup.
    PaintCanvas* canvas = nullptr;
};

void TestViewers::initTestCase()
{
    // Has to come before init loads the first scene, since QML resolves its type names when it
    // compiles a document.
    registerCanvasQmlTypes();
    registerProjectQmlTypes();
    QVERIFY(pictures.isValid());
    for (int n = 0; n < kColours.size(); ++n) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(kColours.at(n));
        // The name has a space in it ("picture 0.png"), so the gallery cases also cover a path
        // that needs escaping in a URL.
        const QString path = pictures.filePath(QStringLiteral("picture %1.png").arg(n));
        QVERIFY(image.save(path));
        files << path;
    }

    // A six-second clip with a key frame every five frames, made by ffmpeg once and put into the video
    // folder before each case: a destroyed canvas takes its layers' media with it.
    clipName = QStringLiteral("clip.mp4");
    const QString folder = pictures.path();
    QProcess ffmpeg;
    // At 25 frames a second, a key frame every five frames means one every 0.2 s, so a seek has a
    // key frame close to its target. ffmpeg must be on the PATH; if it cannot start,
    // waitForFinished returns false, initTestCase fails and QtTest runs none of the cases.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
                  QStringLiteral("-t"), QStringLiteral("6"), QStringLiteral("-g"), QStringLiteral("5"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), QDir(folder).filePath(clipName)});
    QVERIFY(ffmpeg.waitForFinished(30000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

void TestViewers::init()
{
    const QString videoFolder = LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
    QVERIFY(QDir().mkpath(videoFolder));
    const QString clip = QDir(videoFolder).filePath(clipName);
    // QFile::copy refuses to overwrite and returns false, so a clip that is still there from the
    // case before must be left alone.
    if (!QFileInfo::exists(clip))
        QVERIFY(QFile::copy(pictures.filePath(clipName), clip));
    view.reset(new QQuickView);
    // The root item fills the window, so scene coordinates from mapToScene can be used directly as
    // window coordinates for the mouse events.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1280, 800);
    // Installed before setSource, so that the provider is already there when the scene is created.
    addPictureFileProvider(view->engine());
    view->setSource(QUrl(QStringLiteral("qrc:/viewertest/ViewerScene.qml")));
    // The message can be evaluated even when the check passes, and first() must not be called on
    // an empty list, hence the second test for isEmpty.
    QVERIFY2(view->errors().isEmpty(),
             qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
    view->show();
    // The cases need a window that is really on screen before they send input to it and grab it.
    QVERIFY(QTest::qWaitForWindowExposed(view.data()));
    canvas = view->rootObject()->findChild<PaintCanvas*>(QStringLiteral("paintCanvas"));
    QVERIFY(canvas);
}

void TestViewers::cleanup()
{
    // Destroys the scene and the canvas in it, so the plain pointer is cleared along with it.
    view.reset();
    canvas = nullptr;
}

QQuickItem* TestViewers::item(const char* name) const
{
    // Follows QObject parents, not visual ones, so it does not reach the carousel's items;
    // itemsNamed is for those. Gives null if nothing has the name.
    return view->rootObject()->findChild<QQuickItem*>(QLatin1String(name));
}

QVariant TestViewers::call(QQuickItem* target, const char* method, const QVariant& argument)
{
    QVariant result;
    if (argument.isValid())
        QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
    else
        QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result));
    return result;
}

void TestViewers::click(QQuickItem* target)
{
    // The centre is mapped at the moment of the call, so an item that is still moving should have
    // come to rest first.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(view.data(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QColor TestViewers::centrePixel()
{
    // The grab is in device pixels, so the middle is taken from the image's own size: (640, 400)
    // for a 1280 by 800 grab, (1280, 800) on a screen with a pixel ratio of 2.
    const QImage shot = view->grabWindow();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

// The file of the carousel item that sits in the view.
QString TestViewers::shownFile() const
{
    // Gives an empty string while no slide reports itself as shown, so callers poll it with
    // QTRY_COMPARE.
    for (QQuickItem* slide : itemsNamed(view->rootObject(), QStringLiteral("galleryItem"))) {
        if (slide->property("shown").toBool())
            return slide->property("filePath").toString();
    }
    return QString();
}

void TestViewers::openGallery(const QStringList& galleryFiles)
{
    // The gallery is the slide's only layer, which is why button 0 opens it.
    QList<QPointer<ImageLayer>> layers{new GalleryLayer(galleryFiles, QSize(300, 200))};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QMetaObject::invokeMethod(canvas, "pressLayerButton", Q_ARG(int, 0));
    QQuickItem* viewer = item("galleryViewer");
    // Waits for the end of the fade-in, so that callers click on and grab a fully opened viewer.
    QTRY_COMPARE(viewer->opacity(), 0.98);
}

QString TestViewers::saveShot(const QString& name)
{
    const QString folder = grabFolder(QStringLiteral("screenshots"));
    const QString path = QDir(folder).filePath(name);
    view->grabWindow().save(path);
    return path;
}

void TestViewers::galleryShowsAndWraps_data()
{
    QTest::addColumn<int>("pictureCount");
    // One click for each letter, L or R; shown is the resulting index into both files and
    // kColours. With three pictures "LR" goes 0, 2, 0.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("shown");

    QTest::newRow("three: first shows first") << 3 << "" << 0;
    QTest::newRow("three: right gives the second") << 3 << "R" << 1;
    QTest::newRow("three: left from a fresh show gives the last") << 3 << "L" << 2;
    QTest::newRow("three: right three times wraps to the first") << 3 << "RRR" << 0;
    QTest::newRow("three: left then right is back at the first") << 3 << "LR" << 0;
    QTest::newRow("one picture") << 1 << "" << 0;
    QTest::newRow("one picture wraps right") << 1 << "R" << 0;
    QTest::newRow("one picture wraps left") << 1 << "LL" << 0;
}

void TestViewers::galleryShowsAndWraps()
{
    QFETCH(int, pictureCount);
    QFETCH(QString, moves);
    QFETCH(int, shown);

    openGallery(files.mid(0, pictureCount));
    QQuickItem* viewer = item("galleryViewer");
    for (QChar move : moves) {
        click(item(move == QLatin1Char('L') ? "galleryLeftArrow" : "galleryRightArrow"));
        // Each slide must finish before the next click, so that every letter counts as one whole
        // move.
        QTRY_VERIFY(!viewer->property("autoMoving").toBool());
    }
    QTRY_COMPARE(shownFile(), files.at(shown));
    // Polled separately from the file name, because a slide can be in place before its picture is
    // loaded and drawn.
    QTRY_VERIFY2(closeTo(centrePixel(), kColours.at(shown)), qPrintable(colourName(centrePixel())));
    if (pictureCount == 3 && moves == QLatin1String("R"))
        saveShot(QStringLiteral("gallery_viewer.png"));
}

void TestViewers::galleryHoldsAtMostThreePictures()
{
    openGallery(files);
    QQuickItem* viewer = item("galleryViewer");
    // Forward three, back five: each picture shown must have loaded, and never more than three hold one.
    const QString moves = QStringLiteral("RRRLLLLL");
    // Indexes after each click, starting at 0 of five pictures: forward to 3, back to 0, then the
    // seventh click wraps to 4 and the eighth gives 3.
    const QVector<int> expected{1, 2, 3, 2, 1, 0, 4, 3};
    for (int step = 0; step < moves.size(); ++step) {
        click(item(moves.at(step) == QLatin1Char('L') ? "galleryLeftArrow" : "galleryRightArrow"));
        QTRY_VERIFY(!viewer->property("autoMoving").toBool());
        const int want = expected.at(step);
        QTRY_COMPARE(shownFile(), files.at(want));
        // The failure message takes a grab of its own, so the colour it names can be from a later
        // frame than the one compared.
        QTRY_VERIFY2(closeTo(centrePixel(), kColours.at(want)),
                     qPrintable(QStringLiteral("step %1: %2").arg(step).arg(colourName(centrePixel()))));
        // Counted once the step has settled: a picture item holds a picture when its source is not
        // empty.
        int holding = 0;
        for (QQuickItem* picture : itemsNamed(view->rootObject(), QStringLiteral("galleryPicture")))
            holding += picture->property("source").toUrl().isEmpty() ? 0 : 1;
        QVERIFY2(holding <= 3, qPrintable(QString::number(holding)));
    }
}

void TestViewers::galleryZoomStopsAndSwipeResets()
{
    openGallery(files.mid(0, 3));
    QQuickItem* viewer = item("galleryViewer");
    QQuickItem* zoomIn = item("galleryZoomIn");
    QQuickItem* zoomOut = item("galleryZoomOut");

    // 0.05 a click: forty clicks reach 3; five more stay there.
    for (int n = 0; n < 45; ++n)
        click(zoomIn);
    // QCOMPARE compares doubles with a small relative tolerance, so rounding from the repeated
    // steps of 0.05 does no harm.
    QCOMPARE(viewer->property("scaleContent").toDouble(), 3.0);
    QTRY_VERIFY(closeTo(centrePixel(), kColours.at(0)));
    // The same at the lower end: forty clicks lead from 3 back to 1, and five more stay there.
    for (int n = 0; n < 45; ++n)
        click(zoomOut);
    QCOMPARE(viewer->property("scaleContent").toDouble(), 1.0);

    // Ten clicks of 0.05 give 1.5, a zoom between the limits for the reset to undo.
    for (int n = 0; n < 10; ++n)
        click(zoomIn);
    QCOMPARE(viewer->property("scaleContent").toDouble(), 1.5);
    saveShot(QStringLiteral("gallery_viewer_zoomed.png"));
    click(item("galleryRightArrow"));
    // Not polled: the zoom must be back at 1 when the click returns, while the arrival of the next
    // slide may take its time.
    QCOMPARE(viewer->property("scaleContent").toDouble(), 1.0);
    QTRY_COMPARE(shownFile(), files.at(1));
}

void TestViewers::galleryControlTapsKeepTheControls_data()
{
    QTest::addColumn<QString>("control");
    // One control changes the picture, the other only the zoom, so the test checks a different
    // result for each.
    QTest::newRow("right arrow") << "galleryRightArrow";
    QTest::newRow("zoom in") << "galleryZoomIn";
}

// Taps on a control every two seconds, the pointer never moving in between: each tap counts as
// activity, so the third still lands on the control (the controls hide five seconds after the last
// activity) instead of only bringing them back.
void TestViewers::galleryControlTapsKeepTheControls()
{
    QFETCH(QString, control);
    openGallery(files.mid(0, 3));
    QQuickItem* viewer = item("galleryViewer");
    QQuickItem* target = item(control.toLatin1().constData());
    // The position is taken once for all three taps, so the carousel has to be at rest.
    QTRY_VERIFY(!viewer->property("autoMoving").toBool());
    const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseMove(view.data(), at);
    // Three pictures from index 0: the third tap wraps to the first.
    const QVector<int> shownAfter{1, 2, 0};
    for (int tap = 0; tap < 3; ++tap) {
        // The third tap comes at least six seconds after the only mouse move, past the five-second
        // limit, so the controls are still there only if the earlier taps counted.
        QTest::qWait(2000);
        QVERIFY2(viewer->property("controlsShown").toBool(), qPrintable(QStringLiteral("tap %1").arg(tap)));
        QTest::mouseClick(view.data(), Qt::LeftButton, Qt::NoModifier, at);
        if (control == QLatin1String("galleryRightArrow")) {
            const int want = shownAfter.at(tap);
            QTRY_COMPARE(shownFile(), files.at(want));
            QTRY_VERIFY2(closeTo(centrePixel(), kColours.at(want)), qPrintable(colourName(centrePixel())));
        } else {
            // One step for each tap that reached the button: 1.05, 1.10, 1.15. A tap that only
            // brought the controls back would leave the zoom one step behind.
            QCOMPARE(viewer->property("scaleContent").toDouble(), 1.0 + 0.05 * (tap + 1));
        }
    }
    QVERIFY(viewer->property("controlsShown").toBool());
}

void TestViewers::pinchKeepsThePointUnderItsCentre()
{
    // A picture whose colour names its point: red grows to the right, green downwards.
    QImage ramp(256, 160, QImage::Format_RGB32);
    // With 256 columns red equals x; dividing by height - 1 lets green reach 255 in the bottom
    // row. The picture has the window's 8:5 shape and fills it at five times its size, so the
    // window's middle is picture point (128, 80).
    for (int y = 0; y < ramp.height(); ++y) {
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x, y * 255 / (ramp.height() - 1), 128));
    }
    const QString path = pictures.filePath(QStringLiteral("ramp.png"));
    QVERIFY(ramp.save(path));
    openGallery({path});
    QQuickItem* viewer = item("galleryViewer");
    QTRY_VERIFY(closeTo(centrePixel(), QColor(128, 127, 128)));

    // Off the view's centre, so centring the zoom would show another point there.
    const QPoint centre(500, 300);
    // Window point (500, 300) is picture point (100, 60), so about red 100 and green 96 (60 * 255
    // / 159).
    const QColor before = view->grabWindow().pixelColor(centre);
    QTest::mouseMove(view.data(), centre);
    // The pinch starts only when the carousel rests, so that its movement cannot shift the picture
    // between the two grabs.
    QTRY_VERIFY(!item("galleryCarousel")->property("moving").toBool());
    QTouchDevice* device = QTest::createTouchDevice();
    // Points chained in one statement go out as a single touch event when the temporary is
    // destroyed at its end, so both fingers act at once.
    QTest::touchEvent(view.data(), device)
        .press(0, centre - QPoint(40, 0), view.data())
        .press(1, centre + QPoint(40, 0), view.data());
    // Both fingers move 5 pixels outwards at each step, so their midpoint stays on centre while
    // the distance grows from 90 to 160.
    for (int step = 1; step <= 8; ++step) {
        QTest::touchEvent(view.data(), device)
            .move(0, centre - QPoint(40 + 5 * step, 0), view.data())
            .move(1, centre + QPoint(40 + 5 * step, 0), view.data());
    }
    // Released where step 8 left them, so lifting the fingers adds no movement.
    QTest::touchEvent(view.data(), device)
        .release(0, centre - QPoint(80, 0), view.data())
        .release(1, centre + QPoint(80, 0), view.data());
    // The fingers spread from 80 to 160 apart; the pinch starts once they have moved past the drag
    // threshold, so the zoom lies between 1 and 2.
    QTRY_VERIFY2(viewer->property("scaleContent").toDouble() > 1.1,
                 qPrintable(viewer->property("scaleContent").toString()));
    const double zoom = viewer->property("scaleContent").toDouble();
    QVERIFY2(zoom <= 2.0, qPrintable(QString::number(zoom)));
    QTest::qWait(100);
    const QColor after = view->grabWindow().pixelColor(centre);
    // Within 3 steps: centring the zoom instead would show a point 7 steps of red further right.
    QVERIFY2(qAbs(after.red() - before.red()) <= 3 && qAbs(after.green() - before.green()) <= 3,
             qPrintable(before.name() + QLatin1Char(' ') + after.name()));
    saveShot(QStringLiteral("gallery_viewer_pinched.png"));
    // And the zoom really happened around it: 100 view pixels further right lie 1/zoom as far into
    // the picture (the 256 columns fill the 1280 view pixels at zoom 1: 20 steps of red).
    const QColor right = view->grabWindow().pixelColor(centre + QPoint(100, 0));
    // At a zoom of 1.6, for example, the point 100 pixels to the right must be 20 / 1.6 = 12.5
    // steps redder than the centre.
    QVERIFY2(qAbs(right.red() - before.red() - 20.0 / zoom) <= 3,
             qPrintable(before.name() + QLatin1Char(' ') + right.name() + QLatin1Char(' ') + QString::number(zoom)));
}

void TestViewers::galleryCloses()
{
    openGallery(files.mid(0, 3));
    QQuickItem* viewer = item("galleryViewer");
    // Zoomed first, so that the check for a scale of 1 after closing proves a reset.
    click(item("galleryZoomIn"));
    click(item("galleryCloseButton"));
    QTRY_VERIFY(!viewer->isVisible());
    QCOMPARE(viewer->property("scaleContent").toDouble(), 1.0);
    // Closing empties the carousel as well as hiding it.
    QCOMPARE(item("galleryCarousel")->property("count").toInt(), 0);
    // The page shows again under the closed overlay.
    QTRY_VERIFY2(!closeTo(centrePixel(), Qt::black) && !closeTo(centrePixel(), kColours.at(0)),
                 qPrintable(QStringLiteral("%1 %2").arg(colourName(centrePixel())).arg(view->grabWindow().width())));
}

void TestViewers::playerOpensEmpty()
{
    QQuickItem* player = item("videoPlayer");
    // Functions written in QML take their arguments as QVariant, hence Q_ARG(QVariant, ...) even
    // for a number. No slide is loaded here, so layer 5 has no video and the link stays empty.
    QMetaObject::invokeMethod(player, "open", Q_ARG(QVariant, 5));
    QCOMPARE(player->property("videoLink").toString(), QString());
    QCOMPARE(player->property("layerId").toInt(), 5);
    QMetaObject::invokeMethod(player, "play", Q_ARG(QVariant, QString()));
    QCOMPARE(player->property("playing").toBool(), false);
    // The play button cannot be switched on without a video.
    player->setProperty("opacity", 1);
    QTRY_VERIFY(player->isVisible());
    click(item("videoPlayButton"));
    QCOMPARE(player->property("playing").toBool(), false);

    // Volume: 0.7 with the handle's centre at 7 of 10 on the 120-pixel bar (x 84 − 9); a press at 30 %
    // of the bar sets 0.3.
    QQuickItem* video = item("video");
    QQuickItem* volume = item("videoVolume");
    QCOMPARE(video->property("volume").toDouble(), 0.7);
    // Searched inside the volume slider because the timeline has a child of the same name.
    QCOMPARE(volume->findChild<QQuickItem*>(QStringLiteral("sliderHandle"))->x(), 75.0);
    QTest::mouseClick(view.data(), Qt::LeftButton, Qt::NoModifier,
                      volume->mapToScene(QPointF(36, volume->height() / 2)).toPoint());
    // The slider counts in tenths: 36 of 120 pixels is position 3, and so volume 0.3.
    QCOMPARE(volume->property("position").toInt(), 3);
    QCOMPARE(video->property("volume").toDouble(), 0.3);
}

void TestViewers::clipPlaysThroughTheLayerButton()
{
    QList<QPointer<ImageLayer>> layers{new VideoLayer(clipName, QSize(320, 240), QImage(), false)};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QMetaObject::invokeMethod(canvas, "pressLayerButton", Q_ARG(int, 0));
    QQuickItem* player = item("videoPlayer");
    // The state can be read at once: the canvas is in the test's thread, so the button press has
    // run to its end when invokeMethod returns.
    QCOMPARE(player->property("layerId").toInt(), 0);
    QVERIFY(player->property("videoLink").toString().endsWith(QStringLiteral("/clip.mp4")));
    QCOMPARE(player->property("playing").toBool(), true);
    QTRY_VERIFY(player->isVisible());
    // The player's "seeking" is the playback time in milliseconds. Passing one second shows that
    // the clip really runs; the long timeout leaves room for loading and decoding.
    QTRY_VERIFY_WITH_TIMEOUT(player->property("seeking").toInt() > 1000, 15000);
    QVERIFY(!player->property("busy").toBool() || player->property("seeking").toInt() > 0);

    // A move shows the controls over the playing clip.
    QTest::mouseMove(view.data(), QPoint(300, 300));
    // A second, different point makes the pointer travel inside the window rather than merely
    // enter it.
    QTest::mouseMove(view.data(), QPoint(320, 310));
    QTRY_COMPARE(item("videoControls")->opacity(), 1.0);
    // The clip's frame shows under the controls: ffmpeg's test picture has colour bars, no black.
    const QColor frame = view->grabWindow().pixelColor(440, 150);
    // The brightest channel decides, so a pure blue bar (0, 0, 255) passes and black fails.
    QVERIFY2(qMax(frame.red(), qMax(frame.green(), frame.blue())) > 40, qPrintable(frame.name()));
    saveShot(QStringLiteral("video_player.png"));

    click(item("videoCloseButton"));
    QTRY_VERIFY(!player->isVisible());
    QCOMPARE(player->property("playing").toBool(), false);
}

void TestViewers::timelineReleaseAtSamePositionSeeksAgain()
{
    QList<QPointer<ImageLayer>> layers{new VideoLayer(clipName, QSize(320, 240), QImage(), false)};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QMetaObject::invokeMethod(canvas, "pressLayerButton", Q_ARG(int, 0));
    QQuickItem* player = item("videoPlayer");
    QTRY_VERIFY_WITH_TIMEOUT(player->property("seeking").toInt() > 200, 15000);

    // A quarter of the 6 s timeline is 1.5 s.
    QQuickItem* timeline = item("videoTimeline");
    // The quarter of the bar stands for 1.5 s only once the clip's length is known.
    QTRY_VERIFY(timeline->property("duration").toInt() > 5000);
    const QPoint quarter = timeline->mapToScene(QPointF(timeline->width() / 4, timeline->height() / 2)).toPoint();
    QTest::mouseClick(view.data(), Qt::LeftButton, Qt::NoModifier, quarter);
    const int seekTarget = player->property("position").toInt();
    QVERIFY2(qAbs(seekTarget - 1500) < 100, qPrintable(QString::number(seekTarget)));
    // Playback has to run well past the target first, so that a second seek shows as a jump back.
    QTRY_VERIFY_WITH_TIMEOUT(player->property("seeking").toInt() > seekTarget + 800, 10000);

    QTest::mouseClick(view.data(), Qt::LeftButton, Qt::NoModifier, quarter);
    // The target is the same number as before, so it cannot show whether a seek took place; only
    // the playback time can. From a target of 1500 it ran beyond 2300 and must now fall below
    // 2000.
    QCOMPARE(player->property("position").toInt(), seekTarget);
    QTRY_VERIFY_WITH_TIMEOUT(player->property("seeking").toInt() < seekTarget + 500, 5000);
}

void TestViewers::timelineHandleDragsAndKeepsItsShareOfTheBar()
{
    QList<QPointer<ImageLayer>> layers{new VideoLayer(clipName, QSize(320, 240), QImage(), false)};
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QMetaObject::invokeMethod(canvas, "pressLayerButton", Q_ARG(int, 0));
    QQuickItem* player = item("videoPlayer");
    QTRY_VERIFY(player->isVisible());
    QQuickItem* timeline = item("videoTimeline");
    QTRY_VERIFY_WITH_TIMEOUT(timeline->property("duration").toInt() > 5000, 15000);
    // The layer button started playback; pausing keeps the running clip from moving the handle
    // during the drag and the measurements.
    click(item("videoPlayButton"));
    QCOMPARE(player->property("playing").toBool(), false);

    // The handle taken 3 px right of its centre and dragged to half the bar: 3 s of the 6 s clip.
    QQuickItem* handle = timeline->findChild<QQuickItem*>(QStringLiteral("sliderHandle"));
    QQuickItem* bar = timeline->findChild<QQuickItem*>(QStringLiteral("sliderBar"));
    // Reads the handle anew at each call, so it follows the drag and the resize.
    const auto centre = [&] { return handle->x() + handle->width() / 2; };
    // Start and end are both 3 pixels right of the wanted centre, so the handle must keep its
    // offset from the pointer. If it jumped to the pointer it would end 3 pixels off, outside the
    // tolerance of 1.
    const QPointF taken(centre() + 3, handle->height() / 2);
    const QPoint from = timeline->mapToScene(taken).toPoint();
    const QPoint to = timeline->mapToScene(QPointF(bar->width() / 2 + 3, handle->height() / 2)).toPoint();
    QTest::mousePress(view.data(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(view.data(), from + (to - from) * step / 10, 5);
    // Checked before the release: the handle has to follow the drag itself.
    QVERIFY2(qAbs(centre() - bar->width() / 2) <= 1, qPrintable(QString::number(centre())));
    QTest::mouseRelease(view.data(), Qt::LeftButton, Qt::NoModifier, to);
    const int duration = timeline->property("duration").toInt();
    QVERIFY2(qAbs(player->property("position").toInt() - duration / 2) < 50,
             qPrintable(QString::number(player->property("position").toInt())));

    // A narrower window keeps the handle at its share of the bar, not at its old pixel.
    QCOMPARE(timeline->property("seeking").toBool(), false);
    QTest::qWait(300);
    // Measured before the resize. With a share of 0.5, a bar narrowed to 600 pixels must have the
    // handle's centre at 300, give or take one.
    const double share = centre() / bar->width();
    const double oldWidth = bar->width();
    view->resize(view->width() - 280, view->height());
    // Waits for the layout to pass the 280 pixels lost by the window on to the bar before the
    // handle is measured.
    QTRY_VERIFY(bar->width() < oldWidth - 200);
    QVERIFY2(qAbs(centre() - share * bar->width()) <= 1,
             qPrintable(QStringLiteral("%1 of %2").arg(centre()).arg(bar->width())));
}

// Creates a GUI application, which the window, its grabs and the simulated input need.
QTEST_MAIN(TestViewers)
#include "tst_viewers.moc"
