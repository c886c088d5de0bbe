/*
 * Checks how animated, gallery, video and link layers treat their files, pictures and play
 * buttons. Video and animated layers are built from bare file names that resolve inside the
 * temporary video folder, so initTestCase first puts the GIF fixtures there. The register of used
 * files and the history claims outlive a single test, so the tests that count entries or watch
 * deletion work with file names of their own. Playback is observed by sampling the centre colour
 * of the shown picture while the event loop runs, and drawing by painting a layer onto a
 * transparent image and reading single pixels.
 */
#include "animatedlayer.h"
#include "gallerylayer.h"
#include "linklayer.h"
#include "mediafileclaim.h"
#include "pathsingleton.h"
#include "videolayer.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The GIF fixtures: four 16 x 12 frames, red, lime, blue, yellow, 50 ms each; one loops endlessly,
// the other plays once.
const QList<QRgb> frameColours = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
// The same value as an opaque Qt::red fill, so the gallery and copy tests also compare picture
// pixels with it.
constexpr QRgb buttonRed = 0xffff0000;
constexpr QRgb buttonGreen = 0xff00ff00;

enum class MediaKind
{
    Video,
    Animated
};

// The URL's text is used directly as a file path by QFile and QDir, so it has to come without a
// file: scheme.
QString videoFolder()
{
    return PathSingleton::instance()->getTmpVideoDirUrl().toString();
}

// Counts entries rather than testing for presence, because two live layers on one file must show
// up as 2.
int registered(const QString& name)
{
    return PathSingleton::instance()->usedMediaFiles().count(name);
}

// Builds a layer as if it were opened from a project (historyCopy false) or held by the undo
// history (true). The video gets a null thumbnail and the animation is created looped; the file's
// content does not matter to the tests that call this.
std::unique_ptr<ImageLayer> mediaLayer(MediaKind kind, const QString& name, bool historyCopy)
{
    if (kind == MediaKind::Video)
        return std::make_unique<VideoLayer>(name, QSize(64, 36), QImage(), historyCopy);
    return std::make_unique<AnimatedLayer>(name, QSize(16, 12), historyCopy, true);
}

// The default bytes are no valid GIF or video, which is enough where just the file's existence
// counts. A failing QVERIFY leaves this helper alone: the test is marked failed, but its caller
// carries on.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray("media"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A null picture gives 0, which is fully transparent and so equals none of the opaque colours the
// tests expect.
QRgb centreColour(const QImage& picture)
{
    return picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
}

// The frame colours the layer shows over time, each change once, until `count` are seen or five
// seconds have passed.
QList<QRgb> watchColours(const AnimatedLayer& layer, int count)
{
    // The list starts with the colour already on show, so it is never empty and the loop may call
    // last() safely.
    QList<QRgb> seen{centreColour(layer.currentPicture())};
    QElapsedTimer timer;
    timer.start();
    while (seen.size() < count && timer.elapsed() < 5000) {
        // qWait runs the event loop, without which the movie could not advance. Sampling about
        // every 5 ms against frames of 50 ms makes skipping a frame unlikely.
        QTest::qWait(5);
        const QRgb colour = centreColour(layer.currentPicture());
        if (colour != seen.last())
            seen.append(colour);
    }
    // May hold fewer than `count` colours after the time limit, so callers check the size before
    // they index into it.
    return seen;
}

// The canvas starts transparent, so an alpha of 0 in the result means that the layer painted
// nothing at that pixel.
QImage paintOn(ImageLayer& layer, QSize size)
{
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    layer.paint(&painter);
    return canvas;
}

} // namespace

// Needed to use these types as test data columns with addColumn and QFETCH. The macro specialises
// a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(MediaKind)
Q_DECLARE_METATYPE(ImageLayer::CopyPurpose)

class TestMediaLayers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test and, if it fails, skips the tests.
    void initTestCase();

    // Qt Test calls the slot ending in _data first, then runs the test of the same name once for
    // each row it added.
    void mediaRegisterCountsEveryLiveLayer_data();
    void mediaRegisterCountsEveryLiveLayer();
    void historyCopyDeletesFileOnlyWhenNothingUsesIt_data();
    void historyCopyDeletesFileOnlyWhenNothingUsesIt();
    void namesOutsideVideoFolderAreRefused_data();
    void namesOutsideVideoFolderAreRefused();

    void videoLayerShowsThumbnailOrBlack();

    void animatedLayerShowsFirstFrame();
    void loopedLayerPlaysAndLoops_data();
    void loopedLayerPlaysAndLoops();
    void clickPlaysOnceToLastFrame_data();
    void clickPlaysOnceToLastFrame();
    void pressRestartsAndReleaseHolds();
    void loopingControlsPlayback();
    void unreadableAnimationNeverPlays();

    void galleryShowsFirstPictureFitted();
    void galleryWithoutPictureShowsNoFilePicture();
    void copiesTakeTheShownPictureWithoutReadingFiles_data();
    void copiesTakeTheShownPictureWithoutReadingFiles();

    void playButtonGeometry_data();
    void playButtonGeometry();
    void playButtonDrawnUprightAndShrunkWhenPressed_data();
    void playButtonDrawnUprightAndShrunkWhenPressed();

private:
    // The caller owns the layer. The kinds are "gallery" and "video"; other text gives a link.
    std::unique_ptr<ImageLayer> buttonLayer(const QString& kind) const;
    // Holds the pictures for gallery layers, which take full paths rather than names in the video
    // folder. The directory is removed with the test object.
    QTemporaryDir m_pictures;
};

void TestMediaLayers::initTestCase()
{
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
    // QFile::copy does not overwrite, so this also fails if a file of that name is already in the
    // video folder.
    for (const QString& name : {QStringLiteral("anim_endless.gif"), QStringLiteral("anim_once.gif")})
        QVERIFY(QFile::copy(QStringLiteral(PAGEMOOR_TEST_DATA_DIR "/canvas/") + name, videoFolder() + "/" + name));
    QVERIFY(m_pictures.isValid());
}

void TestMediaLayers::mediaRegisterCountsEveryLiveLayer_data()
{
    QTest::addColumn<MediaKind>("kind");
    QTest::newRow("video") << MediaKind::Video;
    QTest::newRow("animated picture") << MediaKind::Animated;
}

// Follows one file through its whole life. The register goes 1, 2, 2, 1, 0 as the live layer, the
// pasted copy and the snapshot come and the two live ones go, while the history claim stays at 1
// until the snapshot is dropped.
void TestMediaLayers::mediaRegisterCountsEveryLiveLayer()
{
    QFETCH(MediaKind, kind);
    const QString name = QStringLiteral("counted_%1.gif").arg(int(kind));
    const QString path = videoFolder() + "/" + name;
    writeFile(path);

    auto live = mediaLayer(kind, name, false);
    QCOMPARE(registered(name), 1);

    // A duplicate or a pasted copy is a live layer of its own: a second entry.
    std::unique_ptr<ImageLayer> pasted(live->makeCopy(ImageLayer::CopyPurpose::Live, QSize()));
    QCOMPARE(registered(name), 2);
    // The history's copies do not register.
    std::unique_ptr<ImageLayer> snapshot(live->makeCopy(ImageLayer::CopyPurpose::History, QSize()));
    QCOMPARE(registered(name), 2);
    QCOMPARE(MediaFileClaim::historyClaims(name), 1);

    // Deleting one live layer of two keeps the file registered.
    live.reset();
    QCOMPARE(registered(name), 1);
    // The snapshot has to outlive both live layers here: its claim is what the later deletion of
    // the file depends on.
    pasted.reset();
    QCOMPARE(registered(name), 0);
    // Live layers never delete their file; the last history copy does, once nothing names it.
    QVERIFY(QFile::exists(path));
    snapshot.reset();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(MediaFileClaim::historyClaims(name), 0);
}

void TestMediaLayers::historyCopyDeletesFileOnlyWhenNothingUsesIt_data()
{
    mediaRegisterCountsEveryLiveLayer_data();
}

// Plays through both orders of release: copies gone before the live layer, then the live layer
// gone before the copies. The file must survive the first and disappear at the very end of the
// second.
void TestMediaLayers::historyCopyDeletesFileOnlyWhenNothingUsesIt()
{
    QFETCH(MediaKind, kind);
    const QString name = QStringLiteral("kept_%1.mp4").arg(int(kind));
    const QString path = videoFolder() + "/" + name;
    writeFile(path);

    auto live = mediaLayer(kind, name, false);
    auto first = mediaLayer(kind, name, true);
    auto second = mediaLayer(kind, name, true);

    // While a live layer names the file, dropping copies deletes nothing, the last one included.
    first.reset();
    // Both claims are gone now, but the register still has one entry for the file, and that entry
    // alone must prevent the deletion.
    second.reset();
    QVERIFY(QFile::exists(path));

    // With the live layer gone, an older copy that a later state still shares keeps the file
    // until the last copy goes.
    auto older = mediaLayer(kind, name, true);
    auto newer = mediaLayer(kind, name, true);
    // Dropped before the copies, so that from here on the file is kept by history claims alone:
    // two of them, then one after older goes.
    live.reset();
    older.reset();
    QVERIFY(QFile::exists(path));
    newer.reset();
    QVERIFY(!QFile::exists(path));
}

void TestMediaLayers::namesOutsideVideoFolderAreRefused_data()
{
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("name");

    for (MediaKind kind : {MediaKind::Video, MediaKind::Animated}) {
        const char* prefix = kind == MediaKind::Video ? "video: " : "animated: ";
        QTest::newRow(QByteArray(prefix).append("parent folder")) << kind << "../outside.gif";
        QTest::newRow(QByteArray(prefix).append("absolute path")) << kind << "/tmp/outside.gif";
        QTest::newRow(QByteArray(prefix).append("sub-folder")) << kind << "sub/clip.gif";
        // On Linux a backslash is an ordinary character in a file name, so this row demands that
        // the name itself is refused, whatever the platform's separator is.
        QTest::newRow(QByteArray(prefix).append("backslash")) << kind << "..\\outside.gif";
        QTest::newRow(QByteArray(prefix).append("dot dot")) << kind << "..";
        QTest::newRow(QByteArray(prefix).append("empty")) << kind << "";
    }
}

// A refused name must leave the layer without a file: no register entry, empty name and path, no
// movie, and nothing deleted when the layers go.
void TestMediaLayers::namesOutsideVideoFolderAreRefused()
{
    QFETCH(MediaKind, kind);
    QFETCH(QString, name);

    // A file where the parent-folder name points: it must survive the last history copy.
    const QString outside = QDir(videoFolder() + "/..").absoluteFilePath("outside.gif");
    writeFile(outside);
    // The whole list is compared, not the count for this name, so an entry made under a cleaned or
    // altered spelling would be noticed too.
    const QStringList before = PathSingleton::instance()->usedMediaFiles();

    {
        auto live = mediaLayer(kind, name, false);
        // Destroyed first at the end of the block, being declared last. A history copy is the kind
        // that deletes files, so this is the one that could reach the file outside.
        auto copy = mediaLayer(kind, name, true);
        QCOMPARE(PathSingleton::instance()->usedMediaFiles(), before);
        if (auto* video = qobject_cast<VideoLayer*>(live.get())) {
            QVERIFY(video->fileName().isEmpty());
            QVERIFY(video->fullPath().isEmpty());
        } else {
            auto* animated = qobject_cast<AnimatedLayer*>(live.get());
            QVERIFY(animated->fileName().isEmpty());
            QVERIFY(animated->fullPath().isEmpty());
            animated->loadMovie();
            QVERIFY(!animated->hasMovie());
        }
    }
    // Checked again after both layers are destroyed, since their destructors must not take out an
    // entry that belongs to another layer.
    QCOMPARE(PathSingleton::instance()->usedMediaFiles(), before);
    QVERIFY(QFile::exists(outside));
    QFile::remove(outside);
}

void TestMediaLayers::videoLayerShowsThumbnailOrBlack()
{
    // Without a size and a thumbnail the layer is 576 x 324 and black. clip.mp4 is not created by
    // this test, so construction must manage without the file.
    VideoLayer black("clip.mp4", QImage());
    QCOMPARE(black.type(), int(ImageLayer::ImageLayerVideo));
    QCOMPARE(black.rect(), QRectF(0, 0, 576, 324));
    QCOMPARE(black.imageSize(), QSize(576, 324));
    QVERIFY(black.isFinished());
    QVERIFY(!black.isCopy());
    QCOMPARE(black.fullPath(), videoFolder() + "/clip.mp4");
    // Sampling every seventh pixel covers the whole area at a fraction of the comparisons.
    for (int y = 0; y < 324; y += 7)
        for (int x = 0; x < 576; x += 7)
            QCOMPARE(black.image().pixel(x, y), QRgb(0xff000000));

    // A thumbnail is copied and drawn scaled into the layer's rectangle.
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(Qt::darkGreen);
    VideoLayer still("clip.mp4", QSize(320, 180), frame, false);
    // Changes the source after construction: the layer must still show dark green below. Its
    // picture also keeps the full 1280 x 720, and just the rectangle takes the requested 320 x
    // 180.
    frame.fill(Qt::white);
    QCOMPARE(still.imageSize(), QSize(1280, 720));
    QCOMPARE(still.rect(), QRectF(0, 0, 320, 180));
    QCOMPARE(QColor(still.image().pixel(10, 10)), QColor(Qt::darkGreen));
}

void TestMediaLayers::animatedLayerShowsFirstFrame()
{
    // The requested 500 x 500 has no effect: the rectangle and the picture take the GIF's own 16 x
    // 12. The first frame is there before loadMovie is called.
    AnimatedLayer layer("anim_endless.gif", QSize(500, 500), false, false);
    QCOMPARE(layer.type(), int(ImageLayer::ImageLayerAnimated));
    QCOMPARE(layer.rect(), QRectF(0, 0, 16, 12));
    QCOMPARE(layer.imageSize(), QSize(16, 12));
    QCOMPARE(centreColour(layer.image()), frameColours.first());
    QVERIFY(!layer.hasMovie());
    QVERIFY(!layer.isLooped());

    // A non-looped layer's movie waits on its first frame.
    layer.loadMovie();
    QVERIFY(layer.hasMovie());
    QVERIFY(!layer.isPlaying());
    // Three frame lengths, long enough for a running movie to have left the first frame.
    QTest::qWait(150);
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.first());
}

void TestMediaLayers::loopedLayerPlaysAndLoops_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("GIF that loops by itself") << "anim_endless.gif";
    QTest::newRow("GIF that plays once") << "anim_once.gif";
}

// Looping is the layer's setting and must override the file's own loop count, hence the row with
// the GIF that plays once.
void TestMediaLayers::loopedLayerPlaysAndLoops()
{
    QFETCH(QString, file);
    AnimatedLayer layer(file, QSize(), false, true);
    layer.loadMovie();
    QVERIFY(layer.isPlaying());

    // Every frame in order, then the first again, and again.
    const QList<QRgb> seen = watchColours(layer, 10);
    QCOMPARE(seen.size(), 10);
    const int start = frameColours.indexOf(seen.first());
    QVERIFY(start >= 0);
    // Sampling may begin on any frame, so the expected order is counted from the first colour
    // seen. If that is lime (index 1), the entry at i = 3 must be (1 + 3) % 4 = 0, red. Ten
    // entries include at least two wraps from yellow to red.
    for (int i = 0; i < seen.size(); ++i)
        QCOMPARE(seen.at(i), frameColours.at((start + i) % frameColours.size()));
    QVERIFY(layer.isPlaying());

    // After the release the layer falls back to its first frame, whichever frame the movie had
    // reached.
    layer.releaseMovie();
    QVERIFY(!layer.hasMovie());
    QVERIFY(!layer.isPlaying());
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.first());
}

void TestMediaLayers::clickPlaysOnceToLastFrame_data()
{
    loopedLayerPlaysAndLoops_data();
}

// The counterpart of the looping test: one play() runs through the frames once and rests on the
// last, with either GIF.
void TestMediaLayers::clickPlaysOnceToLastFrame()
{
    QFETCH(QString, file);
    AnimatedLayer layer(file, QSize(), false, false);
    layer.loadMovie();
    layer.play();
    QVERIFY(layer.isPlaying());
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.first());

    // It stops on the last frame, even when the GIF itself would loop endlessly.
    QTRY_VERIFY_WITH_TIMEOUT(!layer.isPlaying(), 5000);
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.last());
    // Lets the event loop run on, so that a late timer or signal which still changed the picture
    // would show.
    QTest::qWait(200);
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.last());

    // Another click plays it again from the start.
    layer.play();
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.first());
    QTRY_VERIFY_WITH_TIMEOUT(!layer.isPlaying(), 5000);
}

void TestMediaLayers::pressRestartsAndReleaseHolds()
{
    AnimatedLayer layer("anim_endless.gif", QSize(), false, false);
    layer.loadMovie();

    layer.setPressed(true);
    QVERIFY(layer.isPressed());
    QVERIFY(layer.isPlaying());
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.first());
    // Waits for the third frame, blue, so that the release comes in the middle of the animation
    // and not at either end.
    QTRY_VERIFY_WITH_TIMEOUT(centreColour(layer.currentPicture()) == frameColours.at(2), 5000);

    // Released: it holds the frame it reached.
    layer.setPressed(false);
    QVERIFY(!layer.isPlaying());
    const QRgb held = centreColour(layer.currentPicture());
    // Five frame lengths: a movie still running would by then be about one frame further on in the
    // cycle of four, with another colour.
    QTest::qWait(250);
    QCOMPARE(centreColour(layer.currentPicture()), held);

    // Held down, it keeps playing past the last frame.
    layer.setPressed(true);
    QCOMPARE(centreColour(layer.currentPicture()), frameColours.first());
    // Six colours from the start are red, lime, blue, yellow, red, lime, so red at index 4 proves
    // that playback went round while the layer was held down.
    const QList<QRgb> seen = watchColours(layer, 6);
    QCOMPARE(seen.size(), 6);
    QCOMPARE(seen.at(4), frameColours.first());
    QVERIFY(layer.isPlaying());
}

void TestMediaLayers::loopingControlsPlayback()
{
    AnimatedLayer layer("anim_once.gif", QSize(), false, true);
    QSignalSpy looped(&layer, &AnimatedLayer::loopedChanged);
    layer.loadMovie();
    QVERIFY(layer.isPlaying());

    // A looped layer ignores presses.
    layer.setPressed(true);
    QVERIFY(!layer.isPressed());
    QVERIFY(layer.isPlaying());

    layer.setLooped(false);
    QVERIFY(!layer.isPlaying());
    QCOMPARE(looped.count(), 1);
    // Setting the same value again still emits loopedChanged, which is why the count rises to 2.
    layer.setLooped(false);
    QCOMPARE(looped.count(), 2);
    // Playback resumes with the movie already loaded; no second loadMovie is needed.
    layer.setLooped(true);
    QVERIFY(layer.isPlaying());
    QVERIFY(layer.isLooped());

    // Copies always loop.
    layer.setLooped(false);
    std::unique_ptr<ImageLayer> copy(layer.makeCopy(ImageLayer::CopyPurpose::Live, QSize()));
    QVERIFY(static_cast<AnimatedLayer*>(copy.get())->isLooped());
}

// With no readable file the layer has a null picture and an empty rectangle in spite of the 100 x
// 100 asked for, and loadMovie and play must have no effect.
void TestMediaLayers::unreadableAnimationNeverPlays()
{
    AnimatedLayer layer("missing.gif", QSize(100, 100), false, true);
    QVERIFY(layer.image().isNull());
    QVERIFY(layer.rect().isEmpty());
    layer.loadMovie();
    QVERIFY(!layer.hasMovie());
    layer.play();
    QVERIFY(!layer.isPlaying());
}

void TestMediaLayers::galleryShowsFirstPictureFitted()
{
    QImage first(200, 100, QImage::Format_RGB32);
    first.fill(Qt::red);
    const QString firstPath = m_pictures.filePath("first.png");
    QVERIFY(first.save(firstPath));
    const QString secondPath = m_pictures.filePath("second.png");
    QVERIFY(first.save(secondPath));

    GalleryLayer layer({firstPath, secondPath}, QSize(320, 180));
    QCOMPARE(layer.type(), int(ImageLayer::ImageLayerGallery));
    QVERIFY(layer.isFinished());
    QCOMPARE(layer.rect(), QRectF(0, 0, 320, 180));
    // The 200 x 100 picture is scaled by the smaller of 320 / 200 = 1.6 and 180 / 100 = 1.8, which
    // gives 320 x 160. The rectangle keeps the full 320 x 180.
    QCOMPARE(layer.imageSize(), QSize(320, 160));
    QCOMPARE(layer.files(), (QStringList{firstPath, secondPath}));
    QCOMPARE(layer.targetSize(), QSize(320, 180));

    // Drawn with its own aspect: a 2:1 picture in a square is 100 x 50, centred.
    layer.setShown(false);
    layer.setRect(QRectF(0, 0, 100, 100));
    const QImage canvas = paintOn(layer, QSize(100, 100));
    // The picture spans y from 25 to 75, so rows 30 and 70 lie on it, while rows 20 and 80 fall in
    // the empty bands above and below.
    QCOMPARE(canvas.pixel(50, 30), buttonRed);
    QCOMPARE(canvas.pixel(50, 70), buttonRed);
    QCOMPARE(qAlpha(canvas.pixel(50, 20)), 0);
    QCOMPARE(qAlpha(canvas.pixel(50, 80)), 0);
}

// An empty list and a path that cannot be read must give the same result: a picture of the full
// target size with a cyan centre, never a null image.
void TestMediaLayers::galleryWithoutPictureShowsNoFilePicture()
{
    for (const QStringList& files : {QStringList(), QStringList{m_pictures.filePath("nothing.png")}}) {
        GalleryLayer layer(files, QSize(320, 180));
        QCOMPARE(layer.imageSize(), QSize(320, 180));
        QCOMPARE(centreColour(layer.image()), QRgb(0xff00ffff));
    }
}

std::unique_ptr<ImageLayer> TestMediaLayers::buttonLayer(const QString& kind) const
{
    if (kind == QLatin1String("gallery"))
        return std::make_unique<GalleryLayer>(QStringList(), QSize(200, 120));
    if (kind == QLatin1String("video"))
        return std::make_unique<VideoLayer>("clip.mp4", QImage());
    // Created as Loaded, a state in which a link loads no page, so these tests run without a web
    // view.
    return std::make_unique<LinkLayer>("https://example.org", LinkLayer::Loaded);
}

void TestMediaLayers::playButtonGeometry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("gallery") << "gallery";
    QTest::newRow("video") << "video";
    QTest::newRow("link") << "link";
}

// The button's place depends on the layer's unrotated rectangle alone, so the 70 degree rotation
// must not change any of the results.
void TestMediaLayers::playButtonGeometry()
{
    QFETCH(QString, kind);
    auto layer = buttonLayer(kind);
    PlayButton* button = layer->playButton();
    QVERIFY(button);
    QVERIFY(button->isShown());

    // The rectangle's centre (200.5, 150.5) rounds to (201, 151); the 40 x 40 button sits around it.
    layer->setRect(QRectF(100, 100, 201, 101));
    layer->addRotation(70);
    // 201 - 20 = 181 and 151 - 20 = 131. The button thus covers x 181 to 220 and y 131 to 170,
    // both ends included, and the hits below probe its outermost pixels and the first ones beyond
    // them.
    QCOMPARE(button->rectIn(layer->rect()), QRectF(181, 131, 40, 40));
    QVERIFY(button->hit(layer->rect(), 181, 131));
    QVERIFY(button->hit(layer->rect(), 220, 170));
    QVERIFY(!button->hit(layer->rect(), 221, 150));
    QVERIFY(!button->hit(layer->rect(), 200, 171));
    QVERIFY(!button->hit(layer->rect(), 180, 150));

    // A hidden button (its layer selected) is not hit.
    button->setShown(false);
    QVERIFY(!button->hit(layer->rect(), 200, 150));
}

void TestMediaLayers::playButtonDrawnUprightAndShrunkWhenPressed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("gallery") << "gallery" << buttonRed;
    QTest::newRow("video") << "video" << buttonRed;
    QTest::newRow("link") << "link" << buttonGreen;
}

// Paints each layer rotated and mirrored, with its button normal, pressed and hidden, and probes
// points at known distances from the centre (200, 160).
void TestMediaLayers::playButtonDrawnUprightAndShrunkWhenPressed()
{
    QFETCH(QString, kind);
    QFETCH(QRgb, colour);
    auto layer = buttonLayer(kind);
    layer->setRect(QRectF(100, 100, 200, 120));
    layer->addRotation(45);
    layer->toggleMirrored();

    // Upright: the corner of the 40 x 40 square lies where a square turned by 45 degrees would not.
    QImage canvas = paintOn(*layer, QSize(400, 320));
    // The point is 18 right of and 18 below the centre. A 40 x 40 square turned by 45 degrees
    // reaches where the two distances add up to about 28; here they add up to 36, so just an
    // upright button covers it.
    QCOMPARE(canvas.pixel(218, 178), colour);
    QCOMPARE(canvas.pixel(182, 142), colour);

    layer->playButton()->setPressed(true);
    canvas = paintOn(*layer, QSize(400, 320));
    // Pressed, the button no longer reaches 18 pixels from the centre but must still cover 14,
    // which the next two points check in opposite corners.
    QVERIFY(canvas.pixel(218, 178) != colour);
    QCOMPARE(canvas.pixel(214, 174), colour);
    QCOMPARE(canvas.pixel(186, 146), colour);

    layer->playButton()->setPressed(false);
    layer->playButton()->setShown(false);
    canvas = paintOn(*layer, QSize(400, 320));
    // The centre lies under the button at either size, so another colour here means that the
    // button was not drawn at all.
    QVERIFY(canvas.pixel(200, 160) != colour);
}

// A copy, for the history or for the clipboard, shows the picture its layer shows: taken from the
// layer, not read again from the files the layer names (a gallery's first picture changed on disk
// here; a video's thumbnail is no file at all). The copy's picture is its own: painting on the
// layer afterwards leaves the copy as it was.
void TestMediaLayers::copiesTakeTheShownPictureWithoutReadingFiles_data()
{
    QTest::addColumn<bool>("gallery");
    QTest::addColumn<ImageLayer::CopyPurpose>("purpose");
    QTest::newRow("gallery, history copy") << true << ImageLayer::CopyPurpose::History;
    QTest::newRow("gallery, live copy") << true << ImageLayer::CopyPurpose::Live;
    QTest::newRow("video, history copy") << false << ImageLayer::CopyPurpose::History;
    QTest::newRow("video, live copy") << false << ImageLayer::CopyPurpose::Live;
}

void TestMediaLayers::copiesTakeTheShownPictureWithoutReadingFiles()
{
    QFETCH(bool, gallery);
    QFETCH(ImageLayer::CopyPurpose, purpose);
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = m_pictures.filePath("copied.png");
    QVERIFY(red.save(path));

    std::unique_ptr<ImageLayer> layer;
    if (gallery) {
        // The gallery has to be built while the file is still red, because the file is overwritten
        // right afterwards.
        layer = std::make_unique<GalleryLayer>(QStringList{path}, QSize(40, 30));
        // The file now holds another picture; a copy that read it would show blue.
        QImage blue(40, 30, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(path));
    } else {
        // This file holds just the text "media", so the red picture can come from nowhere but the
        // thumbnail passed to the layer.
        writeFile(videoFolder() + "/copied.mp4");
        layer = std::make_unique<VideoLayer>("copied.mp4", QSize(40, 30), red, false);
    }
    QCOMPARE(layer->image().pixel(20, 15), buttonRed);

    // The size asked for equals the picture's own, so no scaling blurs the colours and pixels can
    // be compared exactly.
    std::unique_ptr<ImageLayer> copy(layer->makeCopy(purpose, QSize(40, 30)));
    QCOMPARE(copy->type(), layer->type());
    QCOMPARE(copy->image().size(), QSize(40, 30));
    QCOMPARE(copy->image().pixel(20, 15), buttonRed);
    QCOMPARE(copy->image().pixel(0, 0), buttonRed);

    // Painting on the layer afterwards, by a painter or a fill, leaves the copy as it was.
    {
        // Covers x 0 to 19 and y 0 to 14, which includes (0, 0) but not (20, 15); hence the copy
        // is checked at (0, 0) after this and at (20, 15) after the fill. The block ends the
        // painter before the image is filled.
        QPainter painter(&layer->image());
        painter.fillRect(QRect(0, 0, 20, 15), Qt::green);
    }
    QCOMPARE(copy->image().pixel(0, 0), buttonRed);
    layer->image().fill(Qt::green);
    QCOMPARE(copy->image().pixel(20, 15), buttonRed);
    // Confirms that the fill did reach the layer's own picture; without this the checks on the
    // copy could pass with nothing changed.
    QCOMPARE(layer->image().pixel(20, 15), QColor(Qt::green).rgb());
}

// Supplies main(), which creates the application object and runs the tests. The .moc include after
// it is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestMediaLayers)
#include "tst_medialayers.moc"
