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
    QVERIFY(!entity("sheet")->property("enabled").toBool());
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
    // Every turn played a flip sound from the resources, the second one too.
    QObject* flipSound = reader()->findChild<QObject*>(QStringLiteral("readerFlipSound"));
    QVERIFY(flipSound->property("source").toString().startsWith(QLatin1String("qrc:/files/sound/Flipping_sound_")));
    QCOMPARE(flipSound->property("error").toInt(), 0);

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

QTEST_MAIN(TestReader)
#include "tst_reader.moc"
