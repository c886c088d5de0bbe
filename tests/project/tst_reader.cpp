#include "readerrig.h"

// The 3-D reader in a real window: opening at the front cover, turning with the buttons to the back
// cover and home again, a turn by hand that falls back, and closing back to the editor.

class TestReader : public QObject, private ReaderRig
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { load(); }
    void cleanup() { unload(); }
    void openShowsTheFrontCover();
    void forwardFromTheLastSpreadShowsTheBackCover();
    void manualTurnReleasedEarlyFallsBack_data();
    void manualTurnReleasedEarlyFallsBack();
    void closeGivesTheCanvasBack();
    void whatLiesBeneathIsNotDrawn_data();
    void whatLiesBeneathIsNotDrawn();
};

void TestReader::initTestCase()
{
    registerTypes();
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
    QVERIFY(!scene->item(QStringLiteral("leftFlatPage"))->isVisible());
    QVERIFY(scene->item(QStringLiteral("rightFlatPage"))->isVisible());
    // The 3-D scene builds itself out of sight as the book opens, and then the sheet is put away.
    QTRY_VERIFY(!entity("sheet")->property("enabled").toBool());
    QVERIFY(!scene->item(QStringLiteral("readerScene"))->isVisible());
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
    // The flip sounds come from the resources and load; their playing is counted turn by turn in
    // the reader's flip test.
    for (int i = 1; i <= 4; ++i) {
        QObject* flipSound = reader()->findChild<QObject*>(QStringLiteral("readerFlipSound%1").arg(i));
        QVERIFY(flipSound);
        QCOMPARE(flipSound->property("source").toString(),
                 QStringLiteral("qrc:/files/sound/Flipping_sound_%1.wav").arg(i));
        QCOMPARE(flipSound->property("status").toInt(), 2); // FlipSound.Ready
    }

    // The lock outlives the end of the turn by 100 ms: still set when the sheet lands, and the
    // buttons stay disabled meanwhile.
    QSignalSpy flipped(sheet(), &PageGeometry::pageFliped);
    bool lockedWhenLanded = false;
    connect(sheet(), &PageGeometry::pageFliped, this, [&] { lockedWhenLanded = locked(); });
    scene->click(scene->item(QStringLiteral("readerNaviForward")));
    QTRY_COMPARE_WITH_TIMEOUT(flipped.count(), 1, 10000);
    QCOMPARE(flipped.at(0).at(0).toBool(), true);
    QVERIFY(lockedWhenLanded);
    QTest::qWait(40);
    QVERIFY(locked());
    QVERIFY(!scene->item(QStringLiteral("readerNavigation"))->isEnabled());
    QTRY_VERIFY(!locked());
    QVERIFY(!entity("sheet")->property("enabled").toBool());

    QCOMPARE(page(), 3);
    QCOMPARE(activeRow(), 0);
    QCOMPARE(canvas()->currentIndex(), 0);
    QVERIFY(scene->item(QStringLiteral("leftFlatPage"))->isVisible());
    QVERIFY(!scene->item(QStringLiteral("rightFlatPage"))->isVisible());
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
    const bool leftShown = scene->item(QStringLiteral("leftFlatPage"))->isVisible();

    PageGeometry* forward = sheet();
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
    QCOMPARE(scene->item(QStringLiteral("leftFlatPage"))->isVisible(), leftShown);
    QVERIFY(scene->item(QStringLiteral("rightFlatPage"))->isVisible());
    QTRY_COMPARE(middleRow(QStringLiteral("reader_after_fallback")), before);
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

void TestReader::whatLiesBeneathIsNotDrawn_data()
{
    QTest::addColumn<QColor>("window");
    // A white window is the reader's backing; any other, and the reader draws its own white.
    QTest::newRow("white window") << QColor(Qt::white);
    QTest::newRow("grey window") << QColor(128, 128, 128);
}

// Red over the whole window beneath the reader, and a blue square stacked above it: the open reader
// shows white round its pages and the blue square, and leaves the red item's visibility alone; once
// closed, the red shows again. Twice, so that the second open and close work as the first.
void TestReader::whatLiesBeneathIsNotDrawn()
{
    QFETCH(QColor, window);
    scene->view.setColor(window);
    makeBook(2);
    QQmlComponent component(scene->engine());
    component.setData(
        "import QtQuick 2.15\n"
        "Item { anchors.fill: parent\n"
        "  Rectangle { objectName: 'beneath'; parent: reader.parent; anchors.fill: parent; z: 1; color: '#ff0000' }\n"
        "  Rectangle { objectName: 'above'; parent: reader.parent; x: 1680; y: 880; width: 40; height: 40; z: "
        "reader.z; color: '#0000ff' } }",
        QUrl());
    QScopedPointer<QObject> extra(component.create(QQmlEngine::contextForObject(scene->root())));
    QVERIFY2(extra, qPrintable(component.errorString()));
    auto* beneath = scene->item(QStringLiteral("beneath"));
    QVERIFY(beneath);
    const QPoint aside(1800, 540); // right of the pages
    const QPoint square(1700, 900);

    for (int round = 0; round < 2; ++round) {
        openReader();
        QTest::qWait(100);
        QImage shot = scene->grab();
        QCOMPARE(shot.pixelColor(aside), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(square), QColor(Qt::blue));
        QCOMPARE(middleRow(QStringLiteral("reader_over_red")), (QStringList{"white", "black", "R0", "white"}));
        QVERIFY(beneath->isVisible());

        scene->click(scene->item(QStringLiteral("readerEditorButton")));
        QTRY_VERIFY(!reader()->isVisible());
        QTRY_COMPARE(scene->grab().pixelColor(aside), QColor(Qt::red));
        shot = scene->grab();
        QCOMPARE(shot.pixelColor(square), QColor(Qt::blue));
    }
}

QTEST_MAIN(TestReader)
#include "tst_reader.moc"
