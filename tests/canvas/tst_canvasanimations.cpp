// Play buttons of gallery, video and link layers, and animated pictures that play, loop and stop
// with their spread, on a canvas without a window.

#include "animatedlayer.h"
#include "canvasdriver.h"
#include "gallerylayer.h"
#include "linklayer.h"
#include "videolayer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace CanvasDriver;

namespace {

// Opaque red and opaque yellow, the colours by which the tests recognise the first and last frame
// of a GIF.
const QRgb firstFrame = 0xffff0000;
const QRgb lastFrame = 0xffffff00;

// Looks at the centre pixel of what the layer shows at this moment, whether it has a movie or not.
// The picture must not be empty, as there would be no pixel to read.
QRgb shownColour(const AnimatedLayer* layer)
{
    const QImage picture = layer->currentPicture();
    return picture.pixel(picture.width() / 2, picture.height() / 2);
}

// Makes a layer that has no movie until a canvas takes it. The caller owns it until then. `looped`
// decides between playing by itself and playing when pressed.
AnimatedLayer* animatedLayer(const char* file, bool looped, QRectF rect)
{
    auto* layer = new AnimatedLayer(QString::fromLatin1(file), QSize(), false, looped);
    layer->setRect(rect);
    return layer;
}

// Gives null for an index outside the list and for a layer of another kind. Tests use it to fetch
// layers afresh after actions that may have replaced them.
AnimatedLayer* animatedAt(Canvas& canvas, int index)
{
    return qobject_cast<AnimatedLayer*>(canvas.layers().value(index).data());
}

} // namespace

class TestCanvasAnimations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void playButtonUnderThePoint_data();
    void playButtonUnderThePoint();
    void selectedLayerHasNoReachableButton();
    void buttonsOpenTheirViewers_data();
    void buttonsOpenTheirViewers();
    void buttonRectanglesPressesAndFiles();

    void animationsPlayLoopAndStopWithTheirSpread();
    void animatedLayerUnderThePoint();
    void pressesPlayWhileHeldAndClicksPlayOnce();
    void loopingOfTheSelectedLayer();
    void pastedAndDuplicatedAnimationsPlayLikeTheOriginal_data();
    void pastedAndDuplicatedAnimationsPlayLikeTheOriginal();
    void undoAndRedoRestartTheAnimations();

private:
    // The scene of the button searches, bottom first.
    void loadButtonScene(Canvas& canvas);
};

// Without the folder and the GIFs in it, the later tests could only fail in misleading ways.
void TestCanvasAnimations::initTestCase()
{
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
    QVERIFY(installGifs());
}

// A canvas that is destroyed deletes the animated pictures that only its layers and history used.
void TestCanvasAnimations::init()
{
    QVERIFY(installGifs());
}

// A layer's id is its position in the list given to load(), and later layers lie on top. Changing
// a rectangle or the order here shifts the button centres and ids that the rows of
// playButtonUnderThePoint() are written for.
void TestCanvasAnimations::loadButtonScene(Canvas& canvas)
{
    // 0: a drawing; 1: a gallery; 2: a video whose picture covers the gallery's button; 3: an opaque
    // picture over the video's button; 4: a second video; 5: a picture whose transparent left half
    // lies over that video's button.
    ImageLayer* drawing = pictureLayer(QRectF(20, 600, 200, 150), Qt::red);
    auto* gallery = new GalleryLayer(QStringList{QStringLiteral("missing.png")}, QSize(400, 300));
    gallery->setRect(QRectF(100, 100, 400, 300));
    auto* video = new VideoLayer(QStringLiteral("clip.mp4"), QSize(576, 324), QImage(), false);
    video->setRect(QRectF(250, 150, 576, 324));
    // Covers x 500 to 580 and y 270 to 350, which includes the centre of the first video's button
    // at (538, 312) but leaves a narrow rim of the button free.
    ImageLayer* cover = pictureLayer(QRectF(500, 270, 80, 80), Qt::blue);
    auto* second = new VideoLayer(QStringLiteral("clip.mp4"), QSize(400, 225), QImage(), false);
    second->setRect(QRectF(700, 450, 400, 225));
    QImage halves(200, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so the left half has to be cleared explicitly.
    halves.fill(Qt::transparent);
    // The temporary painter is gone at the end of the statement, so the picture is no longer being
    // painted on when the layer receives it.
    QPainter(&halves).fillRect(100, 0, 100, 200, Qt::green);
    auto* halfClear = new ImageLayer(halves);
    // Picture and rectangle have the same size, so pixels map one to one: clear from x = 800,
    // opaque from x = 900. The border runs through the middle of the second video's button.
    halfClear->setRect(QRectF(800, 462, 200, 200));
    canvas.load({drawing, gallery, video, cover, second, halfClear});
}

void TestCanvasAnimations::playButtonUnderThePoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("id");
    // Button centres: gallery (300, 250), first video (538, 312), second video (900, 563).
    QTest::newRow("a video's picture does not hide a button below it") << QPoint(300, 250) << 1;
    // The button measures 96 by 96, so it reaches 48 to each side of its centre. Its left and top
    // edges, at 252 and 202, belong to it.
    QTest::newRow("edge of the gallery's button, inside") << QPoint(300 - 48, 250 - 48) << 1;
    // The right edge at 348 does not belong to it, so neighbouring areas would not overlap.
    QTest::newRow("right edge of the button is outside") << QPoint(300 + 48, 250) << -1;
    QTest::newRow("an opaque picture over a button") << QPoint(538, 312) << -1;
    // Column 870 - 800 = 70 of the covering picture, in its clear half.
    QTest::newRow("a transparent part of a picture lets the press through") << QPoint(870, 562) << 4;
    // Column 120 of the same picture, in its opaque half. The point is still within the button,
    // which spans x 852 to 948.
    QTest::newRow("the opaque part of the same picture") << QPoint(920, 562) << -1;
    // Inside the video's rectangle, but its button spans only x 490 to 586.
    QTest::newRow("a video's picture away from its button") << QPoint(700, 200) << -1;
    QTest::newRow("a drawing") << QPoint(100, 650) << -1;
    QTest::newRow("nothing") << QPoint(1100, 50) << -1;
}

void TestCanvasAnimations::playButtonUnderThePoint()
{
    QFETCH(QPoint, point);
    QFETCH(int, id);
    Canvas canvas;
    loadButtonScene(canvas);
    QCOMPARE(canvas.getPressedPlayButtonId(point.x(), point.y()), id);
}

// Uses a point at which the second video's button is found when nothing is selected, so the -1 can
// only come from the selection.
void TestCanvasAnimations::selectedLayerHasNoReachableButton()
{
    Canvas canvas;
    loadButtonScene(canvas);
    canvas.setSelectionMode(true);
    canvas.selectAt({4});
    QCOMPARE(canvas.getPressedPlayButtonId(870, 562), -1);
    // Another selection shows it again.
    canvas.selectAt({0});
    QCOMPARE(canvas.getPressedPlayButtonId(870, 562), 4);
}

void TestCanvasAnimations::buttonsOpenTheirViewers_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("opened");
    // The spread: 0 a video, 1 a gallery, 2 a loaded link, 3 a link whose page failed, 4 a picture.
    const QString video = PathSingleton::instance()->getTmpVideoDirUrl().toString() + "/clip.mp4";
    // A video announces itself by two signals, one with the id and one with the path. The test
    // joins both into this single entry.
    QTest::newRow("video") << 0 << "video 0 " + video;
    QTest::newRow("gallery") << 1 << "gallery a.png|b.png";
    QTest::newRow("loaded link") << 2 << "browser https://example.org/page";
    // An empty text stands for no signal at all.
    QTest::newRow("link whose page failed") << 3 << "";
    QTest::newRow("picture") << 4 << "";
    QTest::newRow("id below the list") << -1 << "";
    QTest::newRow("id above the list") << 5 << "";
}

// Writes down each signal as text in the order of arrival, so that a wrong signal, a missing one
// and an extra one all show in the same comparison.
void TestCanvasAnimations::buttonsOpenTheirViewers()
{
    QFETCH(int, id);
    QFETCH(QString, opened);
    Canvas canvas;
    auto* video = new VideoLayer(QStringLiteral("clip.mp4"), QSize(320, 180), QImage(), false);
    auto* gallery = new GalleryLayer(QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}, QSize(200, 150));
    auto* loaded = new LinkLayer(QStringLiteral("https://example.org/page"), QSize(320, 180), LinkLayer::Loaded);
    auto* failed = new LinkLayer(QStringLiteral("https://example.org/gone"), QSize(320, 180), LinkLayer::Failed);
    canvas.load({video, gallery, loaded, failed, pictureLayer(QRectF(0, 0, 50, 50), Qt::red)});

    QStringList seen;
    connect(&canvas, &PaintCanvas::openVideoPlayer, this,
            [&](int layerId) { seen << QStringLiteral("video %1").arg(layerId); });
    // Adds to the entry made by openVideoPlayer, which therefore has to be emitted first. With the
    // order reversed, last() would be called on an empty list.
    connect(&canvas, &PaintCanvas::sendVideoLink, this,
            [&](const QString& url) { seen.last() += QLatin1Char(' ') + url; });
    connect(&canvas, &PaintCanvas::openGallery, this,
            [&](const QList<QString>& files) { seen << QStringLiteral("gallery ") + QStringList(files).join('|'); });
    connect(&canvas, &PaintCanvas::openBrowserAndSendLink, this,
            [&](const QString& url) { seen << QStringLiteral("browser ") + url; });

    canvas.pressLayerButton(id);
    QCOMPARE(seen.join(QLatin1Char(';')), opened);
}

// Goes through the calls that take a layer id, with ids that fit, ids of layers without a button
// and ids outside the list.
void TestCanvasAnimations::buttonRectanglesPressesAndFiles()
{
    Canvas canvas;
    loadButtonScene(canvas);
    auto* animated = animatedLayer("anim_endless.gif", true, QRectF(40, 40, 160, 120));
    // Appended directly, without load(), as the topmost layer. The scene has six layers, so its id
    // is 6.
    canvas.layers().append(animated);
    const int animatedId = canvas.layers().size() - 1;
    auto* gallery = qobject_cast<GalleryLayer*>(canvas.layers().at(1));

    // The gallery's centre is (300, 250), and half of 96 to the left and above gives (252, 202).
    QCOMPARE(canvas.getPlayButtonRect(1), QRectF(252, 202, 96, 96));
    // For an animated layer the whole rectangle acts as the button.
    QCOMPARE(canvas.getPlayButtonRect(animatedId), QRectF(40, 40, 160, 120));
    QCOMPARE(canvas.getPlayButtonRect(0), QRectF());
    QCOMPARE(canvas.getPlayButtonRect(-1), QRectF());
    QCOMPARE(canvas.getPlayButtonRect(animatedId + 1), QRectF());

    canvas.pressPlayButton(1, true);
    // A pressed button is drawn smaller and gets its full size back on release.
    QCOMPARE(gallery->playButton()->scale(), 0.8);
    canvas.pressPlayButton(1, false);
    QCOMPARE(gallery->playButton()->scale(), 1.0);
    // Ids outside the list and layers without a button change nothing.
    canvas.pressPlayButton(-1, true);
    canvas.pressPlayButton(animatedId + 1, true);
    canvas.pressPlayButton(0, true);
    canvas.pressAnimation(animatedId + 1, true, true);
    canvas.pressAnimation(-5, true, true);
    QCOMPARE(gallery->playButton()->scale(), 1.0);

    // Only a gallery has files. A video and an id past the end both give an empty list.
    QCOMPARE(canvas.getGalleryFiles(1), QList<QString>{QStringLiteral("missing.png")});
    QCOMPARE(canvas.getGalleryFiles(2), QList<QString>());
    QCOMPARE(canvas.getGalleryFiles(99), QList<QString>());
}

// Loading a spread creates the movies and starts the looping ones; leaving it takes them away
// again. The test changes from one spread to another and back and checks the same layers
// throughout.
void TestCanvasAnimations::animationsPlayLoopAndStopWithTheirSpread()
{
    Canvas canvas;
    AnimatedLayer* looped = animatedLayer("anim_endless.gif", true, QRectF(100, 100, 160, 120));
    AnimatedLayer* onPress = animatedLayer("anim_once.gif", false, QRectF(400, 100, 160, 120));
    // This list keeps the layers within reach while the canvas shows another spread.
    QList<QPointer<ImageLayer>> first{looped, onPress};
    QVERIFY(!looped->hasMovie());
    canvas.load(first);

    QVERIFY(looped->hasMovie());
    QVERIFY(looped->isPlaying());
    QVERIFY(onPress->hasMovie());
    QVERIFY(!onPress->isPlaying());
    // It plays past its last frame and starts again.
    QTRY_COMPARE_WITH_TIMEOUT(shownColour(looped), lastFrame, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(shownColour(looped), firstFrame, 5000);
    QVERIFY(looped->isPlaying());

    // The book model stops the spread's animations as it leaves the canvas.
    canvas.setAnimationsActive(false);
    canvas.load({pictureLayer(QRectF(0, 0, 50, 50), Qt::black)}, 3);
    QVERIFY(!looped->hasMovie());
    QVERIFY(!looped->isPlaying());
    // Without a movie the layer falls back to a still picture, which is the first frame.
    QCOMPARE(shownColour(looped), firstFrame);

    canvas.setAnimationsActive(false);
    // Remembers the layers of the second spread, because the canvas gives them up at the next
    // load() and the test has to delete them at its end.
    QList<QPointer<ImageLayer>> second = canvas.layers();
    canvas.load(first);
    QVERIFY(looped->isPlaying());
    for (const QPointer<ImageLayer>& layer : second)
        delete layer.data();
}

// The animation ends at y = 250, while the picture over it reaches down to 300 and the red one
// below to 450. The points at x = 150 all go through the clear half, so what they find depends on
// the animation's own extent.
void TestCanvasAnimations::animatedLayerUnderThePoint()
{
    Canvas canvas;
    QImage halves(200, 200, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::transparent);
    QPainter(&halves).fillRect(100, 0, 100, 200, Qt::green);
    auto* halfClear = new ImageLayer(halves);
    halfClear->setRect(QRectF(100, 100, 200, 200));
    canvas.load({pictureLayer(QRectF(50, 50, 400, 400), Qt::red),
                 animatedLayer("anim_endless.gif", false, QRectF(100, 100, 200, 150)), halfClear});
    QCOMPARE(canvas.getPressedAnimationId(150, 150), 1);   // under the clear half
    QCOMPARE(canvas.getPressedAnimationId(250, 150), -1);  // under the opaque half
    QCOMPARE(canvas.getPressedAnimationId(150, 280), -1);  // below the animation: the red picture
    QCOMPARE(canvas.getPressedAnimationId(1000, 700), -1); // nothing
}

// pressAnimation() takes the id, whether it is a press or a release, and whether the release
// completes a click. A release without a click stops the movie, and one with a click lets it play
// to its end.
void TestCanvasAnimations::pressesPlayWhileHeldAndClicksPlayOnce()
{
    Canvas canvas;
    // The GIF that loops by itself goes to the layer that does not, so that the layer's own
    // setting, not the file, has to decide when playing ends.
    canvas.load({animatedLayer("anim_endless.gif", false, QRectF(100, 100, 160, 120)),
                 animatedLayer("anim_once.gif", true, QRectF(400, 100, 160, 120))});
    AnimatedLayer* onPress = animatedAt(canvas, 0);
    AnimatedLayer* looped = animatedAt(canvas, 1);

    // Held: it plays from the first frame, and past the last one, until released.
    canvas.pressAnimation(0, true, false);
    QVERIFY(onPress->isPlaying());
    QTRY_COMPARE_WITH_TIMEOUT(shownColour(onPress), lastFrame, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(shownColour(onPress), firstFrame, 5000);
    QVERIFY(onPress->isPlaying());
    canvas.pressAnimation(0, false, false);
    QVERIFY(!onPress->isPlaying());

    // A click plays it once, to its last frame, even though the GIF itself loops.
    canvas.pressAnimation(0, true, false);
    // The release that completes the click must not stop what the press has started.
    canvas.pressAnimation(0, false, true);
    QVERIFY(onPress->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!onPress->isPlaying(), 5000);
    // After a click the layer rests on the last frame and does not jump back to the first.
    QCOMPARE(shownColour(onPress), lastFrame);

    // A looping layer ignores touches.
    canvas.pressAnimation(1, true, false);
    // The press is not even noted, so the release that follows has nothing to end and the layer
    // plays on.
    QVERIFY(!looped->isPressed());
    canvas.pressAnimation(1, false, true);
    QVERIFY(looped->isPlaying());
}

void TestCanvasAnimations::loopingOfTheSelectedLayer()
{
    Canvas canvas;
    canvas.load({animatedLayer("anim_endless.gif", true, QRectF(100, 100, 160, 120)),
                 pictureLayer(QRectF(500, 100, 100, 100), Qt::red)});
    canvas.setSelectionMode(true);
    AnimatedLayer* animated = animatedAt(canvas, 0);
    QSignalSpy looping(&canvas, &PaintCanvas::selectedLayerLoopedChanged);

    // Only one selected animated layer is toggled.
    canvas.selectAt({1});
    looping.clear();
    canvas.turnAnimationLooped();
    QCOMPARE(looping.count(), 0);
    QVERIFY(animated->isLooped());

    canvas.selectAt({0});
    QVERIFY(canvas.isSelectedAnimatedLayerLooped());
    // Forgets what the selection may have emitted, so the count covers turnAnimationLooped()
    // alone.
    looping.clear();
    canvas.turnAnimationLooped();
    QCOMPARE(looping.count(), 1);
    QVERIFY(!animated->isLooped());
    // Turning looping off stops a movie that is running at that moment.
    QVERIFY(!animated->isPlaying());
    QVERIFY(!canvas.isSelectedAnimatedLayerLooped());

    // The selection frame's click plays the selected layer once.
    canvas.pressSelectedAnimation(true, false);
    canvas.pressSelectedAnimation(false, true);
    QVERIFY(animated->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!animated->isPlaying(), 5000);

    // Turning it on again starts the movie without any press.
    canvas.turnAnimationLooped();
    QVERIFY(animated->isLooped());
    QVERIFY(animated->isPlaying());
}

// Both ways of copying are combined with both ways of playing.
void TestCanvasAnimations::pastedAndDuplicatedAnimationsPlayLikeTheOriginal_data()
{
    QTest::addColumn<bool>("looped");
    QTest::addColumn<bool>("paste");
    QTest::newRow("looping, duplicated") << true << false;
    QTest::newRow("looping, pasted") << true << true;
    QTest::newRow("playing on press, duplicated") << false << false;
    QTest::newRow("playing on press, pasted") << false << true;
}

// The copy lands on top of the original, at index 1, and must be ready to play without the spread
// being loaded again.
void TestCanvasAnimations::pastedAndDuplicatedAnimationsPlayLikeTheOriginal()
{
    QFETCH(bool, looped);
    QFETCH(bool, paste);
    Canvas canvas;
    canvas.load({animatedLayer("anim_endless.gif", looped, QRectF(100, 100, 160, 120))});
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    if (paste) {
        canvas.copyLayers();
        canvas.pasteLayers();
    } else {
        canvas.duplicateSelectedLayers();
    }
    QCOMPARE(canvas.layers().size(), 2);
    AnimatedLayer* copy = animatedAt(canvas, 1);
    QVERIFY(copy->hasMovie());
    QCOMPARE(copy->isLooped(), looped);
    // One flag serves as both expectations: a looping copy runs at once, while the other kind
    // waits for a press.
    QCOMPARE(copy->isPlaying(), looped);
    if (looped) {
        // Reaching the last frame shows that the movie really advances and does not merely report
        // that it plays.
        QTRY_COMPARE_WITH_TIMEOUT(shownColour(copy), lastFrame, 5000);
    } else {
        canvas.pressAnimation(1, true, false);
        QVERIFY(copy->isPlaying());
    }
}

// Every layer on the canvas has to end up with a movie after a step, the one that was deleted and
// restored as well as the one that was never edited. Layers are fetched again after each step,
// since a step may replace them.
void TestCanvasAnimations::undoAndRedoRestartTheAnimations()
{
    Canvas canvas;
    canvas.load({animatedLayer("anim_endless.gif", true, QRectF(100, 100, 160, 120)),
                 animatedLayer("anim_once.gif", false, QRectF(400, 100, 160, 120))});
    canvas.setSelectionMode(true);
    canvas.selectAt({1});
    canvas.deleteSelectedLayers();

    // Undoes the deletion. The test records nothing itself, so this relies on load() having left a
    // state to return to.
    canvas.historyAction(true);
    QCOMPARE(canvas.layers().size(), 2);
    QVERIFY(animatedAt(canvas, 0)->isPlaying());
    QVERIFY(animatedAt(canvas, 1)->hasMovie());
    QVERIFY(!animatedAt(canvas, 1)->isLooped());
    QVERIFY(!animatedAt(canvas, 1)->isPlaying());

    // Redoes the deletion, and the remaining looping layer must be playing again.
    canvas.historyAction(false);
    QCOMPARE(canvas.layers().size(), 1);
    QVERIFY(animatedAt(canvas, 0)->hasMovie());
    QVERIFY(animatedAt(canvas, 0)->isPlaying());
}

// Takes the place of QTEST_MAIN so that the organization name, which Qt uses to locate settings,
// is set before any test runs. The application object must exist before the test creates a canvas.
// qExec() returns a nonzero value when tests fail, and that becomes the exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestCanvasAnimations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvasanimations.moc"
