#include "bookfixture.h"
#include "canvasqml.h"
#include "pagegeometry.h"
#include "projectqml.h"
#include "quickscene.h"
#include "videolayer.h"

#include <QPainter>
#include <QProcess>
#include <QtTest>

using namespace BookFixture;

// The 3-D reader in a real window over the real canvas, page panel, book model and video player:
// opening, turning with the buttons and by hand, the layer buttons on the pages, the narration, and
// what the turning sheet shows on each face. Every spread is painted with one colour per half and a
// black band along the spine edge of each half, so a grab tells which half of which spread shows
// where, and which way round.

namespace {

// Half colours: spread s has kHalf[2s] on its left half and kHalf[2s + 1] on its right half.
const char* const kHalfName[] = {"L0", "R0", "L1", "R1", "L2", "R2"};
const QColor kHalf[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                        QColor(220, 220, 30), QColor(220, 30, 220), QColor(30, 200, 200)};

QImage spreadPicture(QSize size, int spread)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    const int half = size.width() / 2;
    const int band = half / 10;
    QPainter painter(&picture);
    painter.fillRect(0, 0, half, size.height(), kHalf[2 * spread]);
    painter.fillRect(half, 0, size.width() - half, size.height(), kHalf[2 * spread + 1]);
    painter.fillRect(half - band, 0, 2 * band, size.height(), Qt::black);
    return picture;
}

// "white", "black", a half's name, or "?" for anything in between (edges, shading seams).
QString classify(QColor c)
{
    const int top = qMax(c.red(), qMax(c.green(), c.blue()));
    const int low = qMin(c.red(), qMin(c.green(), c.blue()));
    if (top < 50)
        return QStringLiteral("black");
    if (low > 225)
        return QStringLiteral("white");
    // Lighting scales the channels together; which channels are high tells the colour.
    const bool r = c.red() > top / 2, g = c.green() > top / 2, b = c.blue() > top / 2;
    if (top - low < top / 3)
        return QStringLiteral("?");
    for (int i = 0; i < 6; ++i) {
        const QColor k = kHalf[i];
        if (r == (k.red() > 110) && g == (k.green() > 110) && b == (k.blue() > 110))
            return QString::fromLatin1(kHalfName[i]);
    }
    return QStringLiteral("?");
}

// The colours along one window row, left to right, each run of at least 6 pixels once.
QStringList runs(const QImage& image, int y, int fromX, int toX)
{
    QStringList list;
    QString current;
    int length = 0;
    auto flush = [&] {
        if (length >= 6 && current != QLatin1String("?") && (list.isEmpty() || list.last() != current))
            list << current;
    };
    for (int x = fromX; x < toX; ++x) {
        const QString label = classify(image.pixelColor(x, y));
        if (label == current) {
            ++length;
            continue;
        }
        flush();
        current = label;
        length = 1;
    }
    flush();
    return list;
}

} // namespace

class TestReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openShowsTheFrontCover();
    void forwardFromTheLastSpreadShowsTheBackCover();
    void manualTurnReleasedEarlyFallsBack_data();
    void manualTurnReleasedEarlyFallsBack();
    void playButtonOnAPage_data();
    void playButtonOnAPage();
    void narrationPlays();
    void sheetFacesShowTheirHalves_data();
    void sheetFacesShowTheirHalves();
    void closeGivesTheCanvasBack();

private:
    QQuickItem* reader() { return scene->item(QStringLiteral("reader")); }
    QQuickItem* panel() { return scene->item(QStringLiteral("leftMenu")); }
    PaintCanvas* canvas() { return scene->item<PaintCanvas>(QStringLiteral("canvas")); }
    SlideModel* model() { return qobject_cast<SlideModel*>(panel()->property("slideModel").value<QObject*>()); }
    // The 3-D scene's nodes hang below the Scene3D's root entity, not below the items.
    QObject* sceneRoot() { return scene->item(QStringLiteral("readerScene"))->property("entity").value<QObject*>(); }
    PageGeometry* side(const char* name) { return sceneRoot()->findChild<PageGeometry*>(QString::fromLatin1(name)); }
    QObject* entity(const char* name) { return sceneRoot()->findChild<QObject*>(QString::fromLatin1(name)); }
    int page() { return reader()->property("currentPage").toInt(); }
    bool locked() { return reader()->property("isLock").toBool(); }
    bool busy() { return scene->item<QObject>(QStringLiteral("busyPopup"))->property("opened").toBool(); }
    int activeRow()
    {
        const QList<Slide>& slides = model()->slideList();
        for (int i = 0; i < slides.size(); ++i) {
            if (slides.at(i).active)
                return i;
        }
        return -1;
    }
    // Window point of a canvas point.
    QPoint onCanvas(QPointF p) { return canvas()->mapToScene(p).toPoint(); }

    // A book of `count` spreads, each holding its coloured picture as its one layer.
    void makeBook(int count);
    void openReader();
    // Turns with a navigation button and waits until the turn has ended.
    void navigate(const QString& button, int expectedPage);
    // From `fromX` (past the page panel when it shows) to the right.
    QStringList middleRow(const QString& shot, int fromX = 200)
    {
        return runs(scene->screenshot(shot), 540, fromX, 1720);
    }

    QuickScene* scene = nullptr;
    QTemporaryDir work;
    QString narrationFile;
};

void TestReader::initTestCase()
{
    QVERIFY(work.isValid());
    registerCanvasQmlTypes();
    registerProjectQmlTypes();
    narrationFile = work.filePath(QStringLiteral("narration.wav"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=3"), narrationFile});
    QVERIFY(ffmpeg.waitForFinished(30000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

void TestReader::init()
{
    clearTree();
    scene = new QuickScene;
    scene->context()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
    scene->context()->setContextProperty(QStringLiteral("initialFileToOpen"), QUrl());
    QVERIFY(scene->load(QStringLiteral("ReaderScene.qml")));
    QVERIFY(reader() && panel() && model() && canvas());
    QVERIFY(side("forwardSideGeometry") && side("backSideGeometry"));
}

void TestReader::cleanup()
{
    delete scene;
    scene = nullptr;
    paths()->usedMediaFiles().clear();
}

void TestReader::makeBook(int count)
{
    for (int row = 1; row < count; ++row)
        QMetaObject::invokeMethod(panel(), "addNewSlide");
    QCOMPARE(model()->rowCount(), count);
    const QSize size(int(canvas()->width()), int(canvas()->height()));
    for (int row = 0; row < count; ++row) {
        QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, row));
        QCOMPARE(activeRow(), row);
        auto* layer = placed(new ImageLayer(size), QRectF(QPointF(0, 0), size), spreadPicture(size, row));
        QList<QPointer<ImageLayer>> list{layer};
        const Slide& slide = model()->slideList().at(row);
        canvas()->loadSlide(list, slide.backgroundUrl, slide.id, slide.backgroundId);
    }
}

void TestReader::openReader()
{
    QMetaObject::invokeMethod(reader(), "open");
    QTRY_VERIFY(reader()->isVisible());
    QTRY_VERIFY(!busy());
}

void TestReader::navigate(const QString& button, int expectedPage)
{
    QQuickItem* item = scene->item(button);
    QVERIFY(item && item->isEnabled());
    scene->click(item);
    QTRY_VERIFY(locked());
    QTRY_VERIFY_WITH_TIMEOUT(!locked(), 10000);
    QCOMPARE(page(), expectedPage);
}

void TestReader::openShowsTheFrontCover()
{
    makeBook(3);
    QCOMPARE(activeRow(), 2);
    QMetaObject::invokeMethod(reader(), "open");
    QVERIFY(busy());
    QTRY_VERIFY(!busy());
    QVERIFY(reader()->isVisible());

    QCOMPARE(page(), 0);
    QCOMPARE(activeRow(), 0);
    QCOMPARE(canvas()->currentIndex(), 0);
    QVERIFY(canvas()->isReaderMode());
    QVERIFY(panel()->property("isReaderMode").toBool());
    QVERIFY(!entity("leftPage")->property("enabled").toBool());
    QVERIFY(entity("rightPage")->property("enabled").toBool());
    QVERIFY(!entity("forwardSide")->property("enabled").toBool());
    QVERIFY(!scene->item(QStringLiteral("readerNaviHome"))->isEnabled());
    QVERIFY(!scene->item(QStringLiteral("readerNaviBack"))->isEnabled());
    QVERIFY(scene->item(QStringLiteral("readerNaviForward"))->isEnabled());
    QCOMPARE(scene->item(QStringLiteral("readerNaviHome"))->opacity(), 0.5);

    // The front cover alone: the right half of spread 0 right of the spine, nothing left of it.
    QTRY_COMPARE(middleRow(QStringLiteral("reader_open")), (QStringList{"white", "black", "R0", "white"}));
}

void TestReader::forwardFromTheLastSpreadShowsTheBackCover()
{
    makeBook(3);
    openReader();
    navigate(QStringLiteral("readerNaviForward"), 1);
    QTRY_COMPARE(middleRow(QStringLiteral("reader_page1")), (QStringList{"white", "L1", "black", "R1", "white"}));
    navigate(QStringLiteral("readerNaviForward"), 2);
    QVERIFY(scene->item(QStringLiteral("readerNaviForward"))->isEnabled());

    // The lock outlives the end of the turn by 100 ms: still set when the sheet lands, and the
    // buttons stay disabled meanwhile.
    QSignalSpy flipped(side("forwardSideGeometry"), &PageGeometry::pageFliped);
    bool lockedWhenLanded = false;
    connect(side("forwardSideGeometry"), &PageGeometry::pageFliped, this, [&] { lockedWhenLanded = locked(); });
    scene->click(scene->item(QStringLiteral("readerNaviForward")));
    QTRY_COMPARE_WITH_TIMEOUT(flipped.count(), 1, 10000);
    QCOMPARE(flipped.at(0).at(0).toBool(), true);
    QVERIFY(lockedWhenLanded);
    QTest::qWait(40);
    QVERIFY(locked());
    QVERIFY(!scene->item(QStringLiteral("readerNavigation"))->isEnabled());
    QTRY_VERIFY(!locked());
    QVERIFY(!entity("forwardSide")->property("enabled").toBool());

    QCOMPARE(page(), 3);
    QCOMPARE(activeRow(), 0);
    QCOMPARE(canvas()->currentIndex(), 0);
    QVERIFY(entity("leftPage")->property("enabled").toBool());
    QVERIFY(!entity("rightPage")->property("enabled").toBool());
    QVERIFY(!scene->item(QStringLiteral("readerNaviForward"))->isEnabled());
    QVERIFY(scene->item(QStringLiteral("readerNaviBack"))->isEnabled());
    // The back cover alone: the left half of spread 0 left of the spine.
    QTRY_COMPARE(middleRow(QStringLiteral("reader_back_cover")), (QStringList{"white", "L0", "black", "white"}));

    // The front-cover button turns back to page 0 in one turn.
    navigate(QStringLiteral("readerNaviHome"), 0);
    QCOMPARE(activeRow(), 0);
    QTRY_COMPARE(middleRow(QStringLiteral("reader_front_again")), (QStringList{"white", "black", "R0", "white"}));
}

void TestReader::manualTurnReleasedEarlyFallsBack_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("dragX");
    QTest::addColumn<int>("pageDuringTurn");

    // A right turn starts on the right page and is pulled left; a left turn the other way. Both move
    // the free edge by less than half a page: the sheet stays below 90°.
    QTest::newRow("right turn from page 1") << 1 << 1400 << 1200 << 2;
    QTest::newRow("left turn from page 1") << 1 << 520 << 720 << 0;
    QTest::newRow("right turn from the front cover") << 0 << 1400 << 1200 << 1;
}

void TestReader::manualTurnReleasedEarlyFallsBack()
{
    QFETCH(int, startPage);
    QFETCH(int, pressX);
    QFETCH(int, dragX);
    QFETCH(int, pageDuringTurn);
    makeBook(3);
    openReader();
    if (startPage == 1)
        navigate(QStringLiteral("readerNaviForward"), 1);
    const QStringList before = middleRow(QStringLiteral("reader_before_manual"));
    const bool leftShown = entity("leftPage")->property("enabled").toBool();

    PageGeometry* forward = side("forwardSideGeometry");
    QSignalSpy flipped(forward, &PageGeometry::pageFliped);
    QTest::mousePress(&scene->view, Qt::LeftButton, {}, QPoint(pressX, 540));
    QTRY_COMPARE(forward->pageState(), PageGeometry::Flip);
    QVERIFY(locked());
    QCOMPARE(page(), pageDuringTurn);
    QCOMPARE(activeRow(), pageDuringTurn);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&scene->view, QPoint(pressX + (dragX - pressX) * i / 10, 540), 10);
    QTest::qWait(100);
    QVERIFY(forward->core().turnAngle() > 30 && forward->core().turnAngle() < 90);
    QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, QPoint(dragX, 540));

    QTRY_COMPARE_WITH_TIMEOUT(flipped.count(), 1, 10000);
    QCOMPARE(flipped.at(0).at(0).toBool(), false);
    QTRY_VERIFY(!locked());
    QCOMPARE(page(), startPage);
    QCOMPARE(activeRow(), startPage);
    QCOMPARE(entity("leftPage")->property("enabled").toBool(), leftShown);
    QVERIFY(entity("rightPage")->property("enabled").toBool());
    QTRY_COMPARE(middleRow(QStringLiteral("reader_after_fallback")), before);
}

void TestReader::playButtonOnAPage_data()
{
    QTest::addColumn<bool>("slideOut");
    QTest::newRow("released inside") << false;
    QTest::newRow("slid out before the release") << true;
}

void TestReader::playButtonOnAPage()
{
    QFETCH(bool, slideOut);
    makeBook(2);
    // A video layer on the right page of spread 1, above its picture.
    const QString video = videoFolder() + QStringLiteral("/clip.mp4");
    QVERIFY(writeFile(video, QByteArray("not played here")));
    auto* layer = new VideoLayer(QStringLiteral("clip.mp4"), QImage());
    layer->setRect(QRectF(700, 200, 320, 180));
    layer->setShown(true);
    canvas()->layers().append(layer);
    const int id = canvas()->layers().size() - 1;
    QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, 0));

    openReader();
    navigate(QStringLiteral("readerNaviForward"), 1);
    QQuickItem* player = scene->item(QStringLiteral("videoPlayer"));
    QCOMPARE(player->opacity(), 0.0);

    const QRectF button = canvas()->getPlayButtonRect(id);
    QVERIFY(!button.isEmpty());
    const QPoint centre = onCanvas(button.center());
    QTest::mousePress(&scene->view, Qt::LeftButton, {}, centre);
    QTest::qWait(120);
    // A press on a button never starts a turn.
    QCOMPARE(side("forwardSideGeometry")->pageState(), PageGeometry::Idle);
    QVERIFY(!locked());
    QPoint release = centre;
    if (slideOut) {
        release = onCanvas(button.bottomRight() + QPointF(60, 60));
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(&scene->view, centre + (release - centre) * i / 5, 10);
    }
    QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, release);

    if (slideOut) {
        QTest::qWait(300);
        QCOMPARE(player->opacity(), 0.0);
        QCOMPARE(player->property("layerId").toInt(), -1);
    } else {
        QTRY_COMPARE(player->opacity(), 1.0);
        QCOMPARE(player->property("layerId").toInt(), id);
        QCOMPARE(player->property("videoLink").toString(), video);
    }
    QCOMPARE(page(), 1);
    QCOMPARE(side("forwardSideGeometry")->pageState(), PageGeometry::Idle);
}

void TestReader::narrationPlays()
{
    makeBook(2);
    model()->setSound(LocalUrl::fromPath(narrationFile));
    QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, 0));
    openReader();
    QQuickItem* soundButton = scene->item(QStringLiteral("readerNaviSound"));
    // The covers carry no narration.
    QVERIFY(!reader()->property("hasSound").toBool());
    QVERIFY(!soundButton->isVisible());

    navigate(QStringLiteral("readerNaviForward"), 1);
    QVERIFY(reader()->property("hasSound").toBool());
    QTRY_VERIFY(soundButton->isVisible());
    QObject* narration = reader()->findChild<QObject*>(QStringLiteral("readerNarration"));
    QVERIFY(narration);
    QVERIFY(narration->property("source").toUrl().isLocalFile());
    scene->click(soundButton);
    QTRY_VERIFY_WITH_TIMEOUT(narration->property("position").toLongLong() > 300, 10000);

    // A turn stops it.
    navigate(QStringLiteral("readerNaviBack"), 0);
    QCOMPARE(narration->property("playbackState").toInt(), 0);
}

void TestReader::sheetFacesShowTheirHalves_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("early");
    QTest::addColumn<QStringList>("late");
    QTest::addColumn<int>("endPage");

    // Right turn 1 → 2. At 70° the sheet's front shows spread 1's right half (its band at the
    // spine), the page beneath spread 2's right half; at 160° its back shows spread 2's left half,
    // mirrored so that its band lies at the spine again.
    QTest::newRow("right turn") << 1 << 1400 << -1 << QStringList{"white", "L1", "black", "R1", "R2", "white"}
                                << QStringList{"white", "L2", "black", "R2", "white"} << 2;
    // Left turn 2 → 1, mirrored: the back face of the lifted sheet shows spread 2's left half, the
    // page beneath spread 1's left half; late, the front shows spread 1's right half.
    QTest::newRow("left turn") << 2 << 520 << 1 << QStringList{"white", "L1", "L2", "black", "R2", "white"}
                               << QStringList{"white", "L1", "black", "R1", "white"} << 1;
}

void TestReader::sheetFacesShowTheirHalves()
{
    QFETCH(int, startPage);
    QFETCH(int, pressX);
    QFETCH(int, direction);
    QFETCH(QStringList, early);
    QFETCH(QStringList, late);
    QFETCH(int, endPage);
    makeBook(3);
    openReader();
    for (int p = 1; p <= startPage; ++p)
        navigate(QStringLiteral("readerNaviForward"), p);

    PageGeometry* forward = side("forwardSideGeometry");
    const int width = int(forward->core().pageWidth());
    auto dragTo = [&](QPoint from, QPoint to) {
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&scene->view, from + (to - from) * i / 10, 10);
        QTest::qWait(200);
    };
    // The free edge follows the pointer: angle = 180 × (1 − edge ÷ width).
    const QPoint press(pressX, 540);
    const QPoint at70 = press + QPoint(direction * (width * 70 / 180), 0);
    const QPoint at160 = press + QPoint(direction * (width * 160 / 180), 0);
    QTest::mousePress(&scene->view, Qt::LeftButton, {}, press);
    QTRY_COMPARE(forward->pageState(), PageGeometry::Flip);
    dragTo(press, at70);
    QVERIFY2(qAbs(forward->core().turnAngle() - 70) < 2, qPrintable(QString::number(forward->core().turnAngle())));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    QTRY_COMPARE(middleRow(QStringLiteral("reader_") + tag + QStringLiteral("_70")), early);

    dragTo(at70, at160);
    QVERIFY2(qAbs(forward->core().turnAngle() - 160) < 2, qPrintable(QString::number(forward->core().turnAngle())));
    QTRY_COMPARE(middleRow(QStringLiteral("reader_") + tag + QStringLiteral("_160")), late);

    // Released past 90° the sheet lands on the other side.
    QSignalSpy flipped(forward, &PageGeometry::pageFliped);
    QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, at160);
    QTRY_COMPARE_WITH_TIMEOUT(flipped.count(), 1, 10000);
    QCOMPARE(flipped.at(0).at(0).toBool(), true);
    QTRY_VERIFY(!locked());
    QCOMPARE(page(), endPage);
    const QStringList landed = endPage == 1 ? QStringList{"white", "L1", "black", "R1", "white"}
                                            : QStringList{"white", "L2", "black", "R2", "white"};
    QTRY_COMPARE(middleRow(QStringLiteral("reader_") + tag + QStringLiteral("_landed")), landed);
}

void TestReader::closeGivesTheCanvasBack()
{
    makeBook(2);
    openReader();
    navigate(QStringLiteral("readerNaviForward"), 1);
    scene->click(scene->item(QStringLiteral("readerEditorButton")));
    QTRY_VERIFY(!reader()->isVisible());
    QVERIFY(!canvas()->isReaderMode());
    QVERIFY(canvas()->isVisible());
    QVERIFY(!panel()->property("isReaderMode").toBool());
    QCOMPARE(activeRow(), 1);
    // The editor's canvas shows the spread read last.
    QTRY_COMPARE(middleRow(QStringLiteral("reader_closed"), 360), (QStringList{"white", "L1", "black", "R1", "white"}));
}

QTEST_MAIN(TestReader)
#include "tst_reader.moc"
