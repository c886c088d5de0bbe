// Pictures, folders, animated pictures, galleries and grabs put on the spread.

#include "animatedlayer.h"
#include "gallerylayer.h"
#include "imagelayer.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The expected rectangles below are worked out from this size: the centre is (500, 300), so a
// picture of w x h that keeps its size lands at (500 - w/2, 300 - h/2). Changing it means
// recomputing those numbers.
const QSize kCanvas(1000, 600);
// The macro has to expand to a string literal, since it is joined to "/canvas/" at compile time.
// The closing slash lets file names be appended directly.
const QString kData = QStringLiteral(PAGEMOOR_TEST_DATA_DIR "/canvas/");

// Stands in for what the QML engine normally does with an item: it gives the canvas a size and
// then reports completion. QQuickItem declares componentComplete() protected, which is why a
// subclass makes the call.
class Canvas : public PaintCanvas
{
public:
    Canvas()
    {
        // The size is set first, so the canvas already has its final dimensions when completion
        // runs.
        setSize(kCanvas);
        componentComplete();
    }
};

// The string goes straight into QDir and QFile, so the singleton's URL has to hold a plain path
// without a scheme.
QString videoFolder()
{
    return PathSingleton::instance()->getTmpVideoDirUrl().toString();
}

// The folder belongs to a singleton and outlives each test. Leftover files would change the names
// getCopyPath() picks and the total that checkVideoSizeLimit() measures. Only files are removed,
// hidden ones included; a test that makes a sub-folder has to remove it itself.
void emptyVideoFolder()
{
    QDir folder(videoFolder());
    // The list of names is complete before the first removal, so deleting does not disturb the
    // loop.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

bool writePicture(const QString& path, QSize size, QColor colour, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

// Replaces an existing file. A short write counts as failure, and the file is closed when the
// local QFile goes out of scope.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QFile::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the order of the paths, which matters where a test checks layer order or which failing
// file gets named.
QList<QUrl> urls(const QStringList& paths)
{
    QList<QUrl> out;
    for (const QString& path : paths)
        out.append(LocalUrl::fromPath(path));
    return out;
}

} // namespace

// Most tests build a fresh canvas, insert something and read back the layers, the selection and
// the action history index. A slot ending in _data supplies the rows for the slot of the same name
// without that ending, and QFETCH finds the columns by their exact names.
class TestCanvasInserting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts without files in the video folder.
    void init() { emptyVideoFolder(); }

    void stillAndAnimatedFit_data();
    void stillAndAnimatedFit();
    void folderInNameOrder();
    void galleryInTheMiddle();
    void copyPaths_data();
    void copyPaths();
    void sameGifTwiceGivesTwoFiles();
    void videoFolderLimit();
    void unreadablePicturesAreNamedOnce();
    void screenshotFromRealGrab_data();
    void screenshotFromRealGrab();
    void desktopScreenshotOfWindow();
    void calledFromQml_data();
    void calledFromQml();

private:
    // Shared by all tests of the object and deleted with it. Files written here survive from one
    // test to the next, so a test that copies to a fixed name removes the old file first.
    QTemporaryDir dir;
};

void TestCanvasInserting::stillAndAnimatedFit_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("animated");

    // 0.7 of 1000 x 600 is 700 x 420. Centring halves the whole-pixel box, which counts both edge
    // pixels: a 700 x 419 display has a 701 x 420 box, so y = 300 - 210 = 90.
    QTest::newRow("exactly 0.7") << "a.png" << QSize(700, 420) << QRect(150, 90, 700, 420) << false;
    // The width is the side that limits: 420 * 700 / 701 is about 419.4, and a height of 419 is
    // expected.
    QTest::newRow("one pixel wider") << "b.png" << QSize(701, 420) << QRect(150, 90, 700, 419) << false;
    // Scaled by one half to 700 x 300, which gives x = 500 - 350 = 150 and y = 300 - 150 = 150.
    QTest::newRow("twice as wide") << "c.png" << QSize(1400, 600) << QRect(150, 150, 700, 300) << false;
    // An animated picture is not shrunk to 0.7 of the canvas. It keeps 1200 x 800 and hangs over
    // on every side: 500 - 600 = -100 and 300 - 400 = -100.
    QTest::newRow("gif larger than canvas") << "anim_1200x800.gif" << QSize(1200, 800)
                                            << QRect(-100, -100, 1200, 800) << true;
}

void TestCanvasInserting::stillAndAnimatedFit()
{
    QFETCH(QString, file);
    QFETCH(QSize, pictureSize);
    QFETCH(QRect, rect);
    QFETCH(bool, animated);

    QString path = kData + file;
    if (!animated) {
        path = dir.filePath(file);
        QVERIFY(writePicture(path, pictureSize, Qt::darkGreen, "PNG"));
    }
    Canvas canvas;
    // The spy has to exist before the insertion, as it records only signals sent after its
    // creation.
    QSignalSpy modeSpy(&canvas, &PaintCanvas::selectionModeChanged);
    canvas.addImages(urls({path}));

    QCOMPARE(canvas.layers().size(), 1);
    ImageLayer* layer = canvas.layers().first();
    QCOMPARE(layer->rect(), QRectF(rect));
    QCOMPARE(layer->image().size(), pictureSize); // the full-resolution picture is kept
    QCOMPARE(canvas.selection().size(), 1);
    QCOMPARE(modeSpy.count(), 1);
    QCOMPARE(canvas.actionHistory().index(), 1);
    // Checks both directions: a still must not become an animated layer, and a GIF must. QCOMPARE
    // leaves the function on failure, so the static_cast below is reached only with the matching
    // type.
    QCOMPARE(layer->type() == ImageLayer::ImageLayerAnimated, animated);
    if (animated) {
        auto* gif = static_cast<AnimatedLayer*>(layer);
        // The layer holds the bare file name; the copy itself lies in the video folder.
        QCOMPARE(gif->fileName(), file);
        QVERIFY(QFile::exists(videoFolder() + QLatin1Char('/') + file));
        QVERIFY(gif->hasMovie());
        QVERIFY(gif->isPlaying());
    }
}

void TestCanvasInserting::folderInNameOrder()
{
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath("b.png"), QSize(40, 30), Qt::red, "PNG"));
    QVERIFY(writePicture(folder.filePath("A.jpg"), QSize(50, 20), Qt::green, "JPG"));
    QVERIFY(QFile::copy(kData + "anim_endless.gif", folder.filePath("c.GIF")));
    QVERIFY(writeBytes(folder.filePath("notes.txt"), "not a picture"));
    QVERIFY(QDir(folder.path()).mkdir("sub"));
    // Neither this picture in the sub-folder nor the text file may turn up among the three layers:
    // the folder is read one level deep.
    QVERIFY(writePicture(folder.filePath("sub/d.png"), QSize(10, 10), Qt::blue, "PNG"));

    Canvas canvas;
    QSignalSpy errors(&canvas, &PaintCanvas::copyingErrored);
    canvas.addImages(urls({folder.path()}));

    QCOMPARE(canvas.layers().size(), 3);
    // The files were created as b, A, c, but the layers must come as A, b, c.
    const QList<QSize> sizes{QSize(50, 20), QSize(40, 30), QSize(16, 12)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(canvas.layers().at(i)->image().size(), sizes.at(i));
        // Every layer is centred on its own: (500 - w/2, 300 - h/2).
        QCOMPARE(canvas.layers().at(i)->rect().topLeft(),
                 QPointF(500 - sizes.at(i).width() / 2, 300 - sizes.at(i).height() / 2));
    }
    // An upper-case GIF suffix makes a still picture, nothing copied.
    QCOMPARE(canvas.layers().at(2)->type(), int(ImageLayer::ImageLayerGeneral));
    QVERIFY(QDir(videoFolder()).entryList(QDir::Files).isEmpty());
    // Each picture is its own step in the history, while all three end up selected together.
    QCOMPARE(canvas.actionHistory().index(), 3);
    QCOMPARE(canvas.selection().size(), 3);
    // Files skipped while reading a folder are not reported as errors, unlike unreadable pictures
    // that are named directly.
    QCOMPARE(errors.count(), 0);
}

void TestCanvasInserting::galleryInTheMiddle()
{
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath("b.png"), QSize(40, 30), Qt::red, "PNG"));
    QVERIFY(writePicture(folder.filePath("A.jpg"), QSize(50, 20), Qt::green, "JPG"));
    QVERIFY(writeBytes(folder.filePath("notes.txt"), "not a picture"));
    QTemporaryDir empty;

    Canvas canvas;
    // Puts one selected layer on the canvas first, so that the empty selection checked after
    // addGallery() shows that the call cleared it.
    canvas.addImages(urls({folder.filePath("b.png")}));
    QCOMPARE(canvas.selection().size(), 1);

    canvas.addGallery(urls({folder.path()}));
    QCOMPARE(canvas.layers().size(), 2);
    auto* gallery = qobject_cast<GalleryLayer*>(canvas.layers().last().data());
    QVERIFY(gallery);
    // A 320 x 180 frame in the middle: 500 - 160 = 340 and 300 - 90 = 210.
    QCOMPARE(gallery->rect(), QRectF(340, 210, 320, 180));
    // The folder is expanded into the paths of its pictures, sorted by name, without the text
    // file.
    QCOMPARE(gallery->files(), QStringList({folder.filePath("A.jpg"), folder.filePath("b.png")}));
    QVERIFY(canvas.selection().isEmpty());
    QCOMPARE(canvas.actionHistory().index(), 2);

    // A folder without pictures still yields a gallery layer, with no files but with an image to
    // draw. The pipe is created in this folder only afterwards, because the folder has to be empty
    // here.
    canvas.addGallery(urls({empty.path()}));
    auto* emptyGallery = qobject_cast<GalleryLayer*>(canvas.layers().last().data());
    QVERIFY(emptyGallery);
    QVERIFY(emptyGallery->files().isEmpty());
    QVERIFY(!emptyGallery->image().isNull());

    // A pipe without a writer named first (as the clipboard may hand it over) is not read: opening
    // it would wait for good.
    const QString pipe = empty.filePath("pipe.png");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    canvas.addGallery(urls({pipe}));
    auto* pipeGallery = qobject_cast<GalleryLayer*>(canvas.layers().last().data());
    // If no layer had been added, last() would return the previous gallery again, so the pointers
    // are compared as well.
    QVERIFY(pipeGallery && pipeGallery != emptyGallery);
    // The pipe stays in the list although its content is not read, and the layer still has an
    // image.
    QCOMPARE(pipeGallery->files(), QStringList{pipe});
    QVERIFY(!pipeGallery->image().isNull());
}

void TestCanvasInserting::copyPaths_data()
{
    // A name in this column that begins with "dir:" stands for a sub-folder; the others become
    // one-byte files.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList() << "/x/clip.mp4" << "clip.mp4";
    QTest::newRow("taken once") << QStringList{"clip.mp4"} << "/x/clip.mp4" << "clip_copy.mp4";
    // The ending is added again for each name found taken, not counted up: clip, clip_copy,
    // clip_copy_copy. The order of the names in the folder does not matter.
    QTest::newRow("taken twice") << QStringList{"clip_copy.mp4", "clip.mp4"} << "/x/clip.mp4"
                                 << "clip_copy_copy.mp4";
    // The copy's name is built from the part before the first dot and the last suffix, so "day1"
    // drops out.
    QTest::newRow("two dots") << QStringList{"trip.day1.mp4"} << "/x/trip.day1.mp4" << "trip_copy.mp4";
    QTest::newRow("letter case counts") << QStringList{"Clip.mp4"} << "/x/clip.mp4" << "clip.mp4";
    // Without a suffix the ending goes at the very end, and no dot is added.
    QTest::newRow("no dot") << QStringList{"clip"} << "/x/clip" << "clip_copy";
    QTest::newRow("sub-folder not a name") << QStringList{"dir:clip.mp4"} << "/x/clip.mp4" << "clip.mp4";
}

void TestCanvasInserting::copyPaths()
{
    QFETCH(QStringList, present);
    QFETCH(QString, source);
    QFETCH(QString, expected);

    for (const QString& name : present) {
        if (name.startsWith("dir:"))
            QVERIFY(QDir(videoFolder()).mkdir(name.mid(4)));
        else
            QVERIFY(writeBytes(videoFolder() + "/" + name, "x"));
    }
    Canvas canvas;
    // The source under /x is not created by the test: the result follows from its file name and
    // from what the video folder holds.
    QCOMPARE(canvas.getCopyPath(source), videoFolder() + "/" + expected);
    // init() removes files only. A sub-folder left behind would make mkdir() fail the next time
    // this row runs.
    for (const QString& name : present) {
        if (name.startsWith("dir:"))
            QDir(videoFolder()).rmdir(name.mid(4));
    }
}

void TestCanvasInserting::sameGifTwiceGivesTwoFiles()
{
    const QString gif = dir.filePath("x.gif");
    // QFile::copy() does not overwrite, so an existing x.gif would make the next line fail.
    QFile::remove(gif);
    QVERIFY(QFile::copy(kData + "anim_endless.gif", gif));
    Canvas canvas;
    canvas.addImages(urls({gif}));
    // The second call finds x.gif already in the video folder, so the same source gets a second
    // copy and the two layers do not share a file.
    canvas.addImages(urls({gif}));
    QCOMPARE(canvas.layers().size(), 2);
    QCOMPARE(static_cast<AnimatedLayer*>(canvas.layers().at(0).data())->fileName(), QString("x.gif"));
    QCOMPARE(static_cast<AnimatedLayer*>(canvas.layers().at(1).data())->fileName(), QString("x_copy.gif"));
    // entryList() sorts by name by default, which puts "x.gif" before "x_copy.gif".
    QCOMPARE(QDir(videoFolder()).entryList(QDir::Files), QStringList({"x.gif", "x_copy.gif"}));
}

void TestCanvasInserting::videoFolderLimit()
{
    // A sparse file fills the folder so that the GIF below reaches exactly 4,000,000,000 bytes.
    const QString gif = dir.filePath("y.gif");
    QFile::remove(gif);
    QVERIFY(QFile::copy(kData + "anim_endless.gif", gif));
    const qint64 gifSize = QFile(gif).size();
    QFile big(videoFolder() + "/big.mp4");
    QVERIFY(big.open(QFile::WriteOnly));
    // The filler is computed from the GIF's real size, so the sums below hold whatever the GIF
    // weighs.
    QVERIFY(big.resize(4000000000LL - gifSize));
    big.close();
    Canvas canvas;
    // The argument is the size about to be added to what the folder already holds. The limit is
    // exclusive: a total one byte below it passes, the exact figure does not.
    QVERIFY(canvas.checkVideoSizeLimit(gifSize - 1)); // 3,999,999,999
    QVERIFY(!canvas.checkVideoSizeLimit(gifSize));    // exactly 4,000,000,000

    // The GIF is refused with the message; the other files still come.
    const QString png = dir.filePath("small.png");
    QVERIFY(writePicture(png, QSize(10, 10), Qt::red, "PNG"));
    QSignalSpy errors(&canvas, &PaintCanvas::copyingErrored);
    // The refused GIF comes first, so the layer for the PNG shows that the refusal does not end
    // the whole insertion.
    canvas.addImages(urls({gif, png}));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QString::fromUtf8("Превышен лимит на совокупный размер добавленных видеофайлов"));
    QCOMPARE(canvas.layers().size(), 1);
    QVERIFY(!QFile::exists(videoFolder() + "/y.gif"));
}

void TestCanvasInserting::unreadablePicturesAreNamedOnce()
{
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath("good1.png"), QSize(30, 30), Qt::red, "PNG"));
    // A good picture under the wrong suffix is read by its content.
    QVERIFY(writePicture(folder.filePath("good2.jpg"), QSize(30, 30), Qt::blue, "PNG"));
    QVERIFY(writePicture(folder.filePath("whole.png"), QSize(300, 300), Qt::green, "PNG"));
    QFile whole(folder.filePath("whole.png"));
    QVERIFY(whole.open(QFile::ReadOnly));
    // The first third of a valid PNG starts with the right signature but breaks off early, so
    // looking at the beginning alone would not reveal the damage.
    QVERIFY(writeBytes(folder.filePath("broken.png"), whole.read(whole.size() / 3)));
    whole.close();
    QFile::remove(folder.filePath("whole.png"));
    QVERIFY(writeBytes(folder.filePath("photo.jpg"), "this is a text file, not a photo\n"));
    QFile gif(kData + "anim_endless.gif");
    QVERIFY(gif.open(QFile::ReadOnly));
    // The GIF signature and screen descriptor take 13 bytes, which leaves 7 bytes after them and
    // no complete frame.
    QVERIFY(writeBytes(folder.filePath("cut.gif"), gif.read(20)));
    // A header claiming 100000 x 100000 pixels.
    QVERIFY(QFile::copy(kData + "huge_header.png", folder.filePath("huge.png")));
    // A pipe without a writer under a picture's name: opening it would wait for good.
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath("pipe.png")).constData(), 0600), 0);

    Canvas canvas;
    QSignalSpy errors(&canvas, &PaintCanvas::copyingErrored);
    // Good and bad files alternate, so a failure must not stop the ones behind it. Five of the
    // seven fail, yet one signal is expected for the whole call, and it names the first failing
    // file in list order, broken.png.
    canvas.addImages(urls({folder.filePath("broken.png"), folder.filePath("good1.png"), folder.filePath("photo.jpg"),
                           folder.filePath("cut.gif"), folder.filePath("huge.png"), folder.filePath("pipe.png"),
                           folder.filePath("good2.jpg")}));
    QCOMPARE(canvas.layers().size(), 2);
    QCOMPARE(canvas.actionHistory().index(), 2);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QString::fromUtf8("Не удалось открыть файл: broken.png"));
    // The truncated GIF was not copied.
    QVERIFY(QDir(videoFolder()).entryList(QDir::Files).isEmpty());
}

void TestCanvasInserting::screenshotFromRealGrab_data()
{
    // An empty rectangle here means the whole grab is used.
    QTest::addColumn<QRectF>("roi");
    // The point (0, 0) means the middle of the canvas, not its top left corner; another point
    // becomes the top left corner of the layer.
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QColor>("leftColour");
    QTest::addColumn<QColor>("rightColour");

    // The grabbed item is 200 x 100: its left 120 columns red, the rest blue.
    QTest::newRow("whole, in the middle") << QRectF() << QPoint(0, 0) << false << QRectF(400, 250, 200, 100)
                                          << QColor(Qt::red) << QColor(Qt::blue);
    QTest::newRow("whole, at a point") << QRectF() << QPoint(10, 20) << false << QRectF(10, 20, 200, 100)
                                       << QColor(Qt::red) << QColor(Qt::blue);
    // Columns 60..199 cut: 60 red then 80 blue; mirrored: 80 blue then 60 red.
    QTest::newRow("cut then mirrored") << QRectF(60, 0, 140, 100) << QPoint(0, 0) << true
                                       << QRectF(430, 250, 140, 100) << QColor(Qt::blue) << QColor(Qt::red);
    // The cut is 140 wide, so it is centred at x = 500 - 70 = 430, with y = 300 - 50 = 250.
    QTest::newRow("cut only") << QRectF(60, 0, 140, 100) << QPoint(0, 0) << false << QRectF(430, 250, 140, 100)
                              << QColor(Qt::red) << QColor(Qt::blue);
}

void TestCanvasInserting::screenshotFromRealGrab()
{
    QFETCH(QRectF, roi);
    QFETCH(QPoint, pos);
    QFETCH(bool, mirrored);
    QFETCH(QRectF, rect);
    QFETCH(QColor, leftColour);
    QFETCH(QColor, rightColour);

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::white);
    view.resize(300, 200);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.15\n"
                      "Item { width: 200; height: 100\n"
                      "  Rectangle { width: 120; height: 100; color: 'red' }\n"
                      "  Rectangle { x: 120; width: 80; height: 100; color: 'blue' } }",
                      QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));
    // grabToImage() needs an item that belongs to a visible window, so the item is attached and
    // the window exposed before the grab is requested.
    item->setParentItem(view.contentItem());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
    QVERIFY(grab);
    // The grab is finished later by the event loop. The spy is connected before that loop runs
    // again, so the signal cannot be missed. The shared pointer keeps the result alive while
    // addScreenshot() works with the raw one.
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(ready.wait(5000));

    Canvas canvas;
    QSignalSpy frames(&canvas, &PaintCanvas::layersSelected);
    canvas.addScreenshot(grab.data(), roi, pos, mirrored);
    QCOMPARE(canvas.layers().size(), 1);
    ImageLayer* layer = canvas.layers().first();
    QCOMPARE(layer->rect(), rect);
    QCOMPARE(canvas.selection().size(), 1);
    QCOMPARE(canvas.actionHistory().index(), 1);
    QVERIFY(frames.count() >= 1);
    QCOMPARE(frames.first().at(0).toRectF(), QRectF());
    const QImage picture = layer->image();
    // Both samples lie 5 pixels from an edge, well away from where the colours meet. They are read
    // from the layer's own image, so the cut and the mirroring must be in the pixels and not just
    // in how they are drawn.
    QCOMPARE(QColor(picture.pixel(5, 50)), leftColour);
    QCOMPARE(QColor(picture.pixel(picture.width() - 5, 50)), rightColour);
}

void TestCanvasInserting::desktopScreenshotOfWindow()
{
    QQuickView view;
    view.setColor(QColor(0, 160, 80));
    // Without a frame, the geometry set below is exactly the coloured area.
    view.setFlags(Qt::FramelessWindowHint);
    view.setGeometry(100, 100, 300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // An exposed window may not have reached the screen yet, and the capture reads what the screen
    // shows.
    QTest::qWait(200);

    Canvas canvas;
    // The region spans 150 to 270 across and 150 to 230 down, inside the window's 100 to 400 and
    // 100 to 300. Both opposite corners of the capture must therefore have the window's colour.
    canvas.takeDesktopScreenshot(QRectF(150, 150, 120, 80));
    QCOMPARE(canvas.layers().size(), 1);
    ImageLayer* layer = canvas.layers().first();
    QCOMPARE(layer->image().size(), QSize(120, 80));
    QCOMPARE(layer->rect(), QRectF(440, 260, 120, 80));
    QCOMPARE(canvas.selection().size(), 1);
    QCOMPARE(QColor(layer->image().pixel(0, 0)), QColor(0, 160, 80));
    QCOMPARE(QColor(layer->image().pixel(119, 79)), QColor(0, 160, 80));

    // Nothing to capture adds nothing.
    canvas.takeDesktopScreenshot(QRectF(150, 150, 0, 0));
    QCOMPARE(canvas.layers().size(), 1);
    canvas.addScreenshot(nullptr);
    QCOMPARE(canvas.layers().size(), 1);
}

void TestCanvasInserting::calledFromQml_data()
{
    // A JavaScript statement pasted into the QML below, where "result" is the finished grab.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("leftColour");

    // The source item is 200 x 100, its left 120 columns red, the rest blue; the canvas 1000 x 600.
    QTest::newRow("grab alone") << "paint_canvas.addScreenshot(result)" << QRect(400, 250, 200, 100)
                                << QColor(Qt::red);
    QTest::newRow("grab, empty rectangle") << "paint_canvas.addScreenshot(result, Qt.rect(0, 0, 0, 0))"
                                           << QRect(400, 250, 200, 100) << QColor(Qt::red);
    // Columns 100 to 199 are 20 red followed by 80 blue, so the sample 5 pixels from the left edge
    // is still red.
    QTest::newRow("grab, rectangle, point")
        << "paint_canvas.addScreenshot(result, Qt.rect(100, 0, 100, 100), Qt.point(30, 40))"
        << QRect(30, 40, 100, 100) << QColor(Qt::red);
    // Mirroring the whole picture puts its 80 blue columns on the left.
    QTest::newRow("camera form") << "paint_canvas.addScreenshot(result, Qt.rect(0, 0, 0, 0), Qt.point(0, 0), true)"
                                 << QRect(400, 250, 200, 100) << QColor(Qt::blue);
}

// The forms the camera and web windows use, called from QML on a canvas shown in a window; the
// result is read back from a grab of the window.
void TestCanvasInserting::calledFromQml()
{
    QFETCH(QString, call);
    QFETCH(QRect, rect);
    QFETCH(QColor, leftColour);

    // The type has to be registered before the component is compiled, under the same name and
    // version that its import line uses.
    qmlRegisterType<PaintCanvas>("PaintCanvas", 1, 0, "PaintCanvas");
    QQuickView view;
    view.resize(1000, 600);
    QQmlComponent component(view.engine());
    // The source item covers 700 to 900 by 450 to 550, clear of every expected rectangle, so the
    // colours sampled at the end come from the canvas and not from the source.
    component.setData(QStringLiteral("import QtQuick 2.15\n"
                                     "import PaintCanvas 1.0\n"
                                     "Item { width: 1000; height: 600\n"
                                     "  property bool done: false\n"
                                     "  Rectangle { anchors.fill: parent; color: 'white' }\n"
                                     "  Item { id: source; x: 700; y: 450; width: 200; height: 100\n"
                                     "    Rectangle { width: 120; height: 100; color: 'red' }\n"
                                     "    Rectangle { x: 120; width: 80; height: 100; color: 'blue' } }\n"
                                     "  PaintCanvas { id: paint_canvas; objectName: 'canvas'; anchors.fill: parent }\n"
                                     "  function insert() { source.grabToImage(function(result) { %1; done = true }) }\n"
                                     "}")
                          .arg(call)
                          .toUtf8(),
                      QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    view.setContent(QUrl(), nullptr, root);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* canvas = root->findChild<PaintCanvas*>("canvas");
    QVERIFY(canvas);
    QMetaObject::invokeMethod(root, "insert");
    // insert() returns before the grab is ready. The callback sets "done" only after the pasted
    // call has run, so waiting for it guarantees the insertion was attempted.
    QTRY_VERIFY(root->property("done").toBool());
    QCOMPARE(canvas->layers().size(), 1);
    QCOMPARE(canvas->layers().first()->rect(), QRectF(rect));

    canvas->setSelectionMode(false); // no frame over the picture
    QTest::qWait(100);
    const QImage shot = view.grabWindow();
    // One sample 5 pixels inside the left edge and one 5 pixels outside tie the drawn picture to
    // the layer's rectangle. For the row with the point (30, 40) they are read at x = 35 and x =
    // 25, both at y = 89.
    QCOMPARE(shot.pixelColor(rect.left() + 5, rect.center().y()), leftColour);
    QCOMPARE(shot.pixelColor(rect.left() - 5, rect.center().y()), QColor(Qt::white));
}

// Supplies main() with the application object that the windows and grabs need. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCanvasInserting)
#include "tst_canvasinserting.moc"
