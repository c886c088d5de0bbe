#include "readerrig.h"
#include "videolayer.h"

#include <QProcess>

// The 3-D reader in a real window: the layer buttons on its pages, a spread's narration, and what
// the turning sheet shows on each face in both directions, by hand and by button.

class TestReaderPages : public QObject, private ReaderRig
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { load(); }
    void cleanup() { unload(); }
    void playButtonOnAPage_data();
    void playButtonOnAPage();
    void narrationPlays();
    void sheetFacesShowTheirHalves_data();
    void sheetFacesShowTheirHalves();
    void sceneColumnsHoldTheWholeSheet_data();
    void sceneColumnsHoldTheWholeSheet();

private:
    QTemporaryDir work;
    QString narrationFile;
};

void TestReaderPages::initTestCase()
{
    registerTypes();
    QVERIFY(work.isValid());
    narrationFile = work.filePath(QStringLiteral("narration.wav"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=3"), narrationFile});
    QVERIFY(ffmpeg.waitForFinished(30000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}
void TestReaderPages::playButtonOnAPage_data()
{
    QTest::addColumn<bool>("slideOut");
    QTest::newRow("released inside") << false;
    QTest::newRow("slid out before the release") << true;
}
void TestReaderPages::playButtonOnAPage()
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
    QCOMPARE(sheet()->pageState(), PageGeometry::Idle);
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
    QCOMPARE(sheet()->pageState(), PageGeometry::Idle);
}
void TestReaderPages::narrationPlays()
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
void TestReaderPages::sheetFacesShowTheirHalves_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("early");
    QTest::addColumn<QStringList>("late");
    QTest::addColumn<int>("endPage");
    QTest::addColumn<bool>("byButton");

    // Dragged to 70° and 160°, or turned by the navigation button and seen past 60° and past 150°.
    // Right turn 1 → 2. Early the sheet's front shows spread 1's right half (its band at the spine),
    // the page beneath spread 2's right half; late its back shows spread 2's left half, mirrored so
    // that its band lies at the spine again.
    const QStringList rightEarly{"white", "L1", "black", "R1", "R2", "white"};
    const QStringList rightLate{"white", "L2", "black", "R2", "white"};
    QTest::newRow("right turn") << 1 << 1400 << -1 << rightEarly << rightLate << 2 << false;
    QTest::newRow("right turn by button") << 1 << 0 << -1 << rightEarly << rightLate << 2 << true;
    // Left turn 2 → 1, mirrored: the back face of the lifted sheet shows spread 2's left half, the
    // page beneath spread 1's left half; late, the front shows spread 1's right half.
    const QStringList leftEarly{"white", "L1", "L2", "black", "R2", "white"};
    const QStringList leftLate{"white", "L1", "black", "R1", "white"};
    QTest::newRow("left turn") << 2 << 520 << 1 << leftEarly << leftLate << 1 << false;
    QTest::newRow("left turn by button") << 2 << 0 << 1 << leftEarly << leftLate << 1 << true;
}
void TestReaderPages::sheetFacesShowTheirHalves()
{
    QFETCH(int, startPage);
    QFETCH(int, pressX);
    QFETCH(int, direction);
    QFETCH(QStringList, early);
    QFETCH(QStringList, late);
    QFETCH(int, endPage);
    QFETCH(bool, byButton);
    openAt(3, startPage);

    PageGeometry* forward = sheet();
    const QString tag = rowTag();
    QSignalSpy flipped(forward, &PageGeometry::pageFliped);
    if (byButton) {
        // The sheet turns on its own: the window row as soon as it has passed an angle.
        // The turn is held still while the window is grabbed, so a slow frame on a loaded machine
        // cannot carry the sheet far past the angle before the picture is taken.
        QList<QObject*> ticks;
        for (QObject* child : reader()->findChildren<QObject*>()) {
            if (qstrcmp(child->metaObject()->className(), "QQuickNumberAnimation") == 0
                && child->property("loops").toInt() < 0)
                ticks << child;
        }
        QVERIFY(!ticks.isEmpty());
        auto rowPast = [&](float angle, const QString& moment) {
            QElapsedTimer clock;
            clock.start();
            while (forward->core().turnAngle() < angle && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (QObject* tick : qAsConst(ticks))
                tick->setProperty("paused", true);
            const QStringList row = middleRow(QStringLiteral("reader_") + tag + moment);
            for (QObject* tick : qAsConst(ticks))
                tick->setProperty("paused", false);
            return row;
        };
        scene->click(
            scene->item(direction < 0 ? QStringLiteral("readerNaviForward") : QStringLiteral("readerNaviBack")));
        QCOMPARE(rowPast(60, QStringLiteral("_early")), early);
        QCOMPARE(rowPast(150, QStringLiteral("_late")), late);
    } else {
        const int width = int(forward->core().pageWidth());
        // The free edge follows the pointer: angle = 180 × (1 − edge ÷ width).
        const QPoint press(pressX, 540);
        const QPoint at70 = press + QPoint(direction * (width * 70 / 180), 0);
        const QPoint at160 = press + QPoint(direction * (width * 160 / 180), 0);
        QTest::mousePress(&scene->view, Qt::LeftButton, {}, press);
        QTRY_COMPARE(forward->pageState(), PageGeometry::Flip);
        dragTo(press, at70);
        QTest::qWait(200);
        QVERIFY2(qAbs(forward->core().turnAngle() - 70) < 2, qPrintable(QString::number(forward->core().turnAngle())));
        QTRY_COMPARE(middleRow(QStringLiteral("reader_") + tag + QStringLiteral("_70")), early);

        dragTo(at70, at160);
        QTest::qWait(200);
        QVERIFY2(qAbs(forward->core().turnAngle() - 160) < 2, qPrintable(QString::number(forward->core().turnAngle())));
        QTRY_COMPARE(middleRow(QStringLiteral("reader_") + tag + QStringLiteral("_160")), late);
        // Released past 90° the sheet lands on the other side.
        QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, at160);
    }

    QTRY_COMPARE_WITH_TIMEOUT(flipped.count(), 1, 10000);
    QCOMPARE(flipped.at(0).at(0).toBool(), true);
    QTRY_VERIFY(!locked());
    QCOMPARE(page(), endPage);
    const QStringList landed = endPage == 1 ? QStringList{"white", "L1", "black", "R1", "white"}
                                            : QStringList{"white", "L2", "black", "R2", "white"};
    QTRY_COMPARE(middleRow(QStringLiteral("reader_") + tag + QStringLiteral("_landed")), landed);
}

void TestReaderPages::sceneColumnsHoldTheWholeSheet_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("angle");
    // 38°: the free edge, lifted towards the camera, shows farthest from the spine. 10°: the sheet
    // still lies over its own page only. 100° and 160°: over the spine and onto the other page.
    for (int angle : {10, 38, 100, 160}) {
        QTest::addRow("right turn %d", angle) << 1 << 1400 << -1 << angle;
        QTest::addRow("left turn %d", angle) << 2 << 520 << 1 << angle;
    }
}

// The 3-D scene covers only the columns the sheet shows in. Held at an angle, the sheet draws the
// same picture as in a scene over the whole window; at 38° it shows well past its page's outer edge,
// and at 10° the scene keeps to the sheet's own half of the book.
void TestReaderPages::sceneColumnsHoldTheWholeSheet()
{
    QFETCH(int, startPage);
    QFETCH(int, pressX);
    QFETCH(int, direction);
    QFETCH(int, angle);
    openAt(3, startPage);

    PageGeometry* forward = sheet();
    const int width = int(forward->core().pageWidth());
    const QPoint press(pressX, 540);
    const QPoint held = press + QPoint(direction * (width * angle / 180), 0);
    QTest::mousePress(&scene->view, Qt::LeftButton, {}, press);
    QTRY_COMPARE(forward->pageState(), PageGeometry::Flip);
    dragTo(press, held);
    QTRY_VERIFY(qAbs(forward->core().turnAngle() - angle) < 1);
    QTest::qWait(300);

    const QString tag = rowTag();
    const QImage narrow = scene->screenshot(QStringLiteral("reader_scene_columns_") + tag);
    QQuickItem* scene3d = scene->item(QStringLiteral("readerScene"));
    const int left = int(scene3d->x());
    const int right = left + int(scene3d->width());
    QVERIFY2(left > 0 && right < 1920, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    if (angle == 10) {
        // The sheet's own half, give or take the rounding of the columns.
        QVERIFY2(direction < 0 ? left >= 960 - 64 : right <= 960 + 64,
                 qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }
    if (angle == 38) {
        // Past the outer edge of the sheet's own page, on the middle row, the sheet shows.
        const int outerEdge = direction < 0 ? 960 + width : 960 - width;
        int past = 0;
        for (int x = outerEdge + 10 * -direction; x >= 0 && x < 1920; x += -direction)
            past += ReaderColours::classify(narrow.pixelColor(x, 540)) != QLatin1String("white");
        QVERIFY2(past > 60, qPrintable(QString::number(past)));
    }

    scene3d->setX(0);
    scene3d->setWidth(1920);
    scene3d->setProperty("frameX", 0);
    QTest::qWait(500);
    const QImage whole = scene->screenshot(QStringLiteral("reader_scene_whole_") + tag);
    QCOMPARE(whole.size(), narrow.size());
    const int differing = QuickScene::differingPixels(whole, narrow, 24);
    // A few edge pixels may round the other way.
    QVERIFY2(differing < 100, qPrintable(QString::number(differing)));

    QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, held);
    QTRY_VERIFY_WITH_TIMEOUT(!locked(), 10000);
}

QTEST_MAIN(TestReaderPages)
#include "tst_readerpages.moc"
