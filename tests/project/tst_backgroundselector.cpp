/*
 * Drives the background window with real clicks and direct calls to its QML functions, and checks
 * what comes out: the background the canvas announces, the id memorized for new spreads and the
 * underlays handed to the book model. init builds a new scene for each test and starts watching
 * the canvas only once the window is shown, so the counts begin at zero. Tests first put a spread
 * on the canvas with showSpread, then act on the buttons. Colour buttons carry ids from 32 up;
 * picture buttons start at 0 on the cover and at 4 on other spreads.
 */
#include "canvasqml.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "quickscene.h"

#include <QtTest>

// The background window over the real canvas in a real window; the book model is a stand-in that
// records the underlay URLs it is given.

class TestBackgroundSelector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void coverColourIsNotMemorized();
    void memorizedPictureGoesToNewSpreads();
    void touchingTheChosenPictureFallsBack();
    void customPictureAfterColourWins();
    void nothingReachesTheCanvasWhileLocked();
    void underlayGoesToTheBookModel();

private:
    // A spread on the canvas, as the page panel puts it there, and the row set to its background.
    void showSpread(int slideId, int backgroundId)
    {
        QList<QPointer<ImageLayer>> none;
        canvas->loadSlide(none, PathSingleton::instance()->getCoverUrl(backgroundId), slideId, backgroundId);
        // Set before the row is updated, because the ids behind the picture buttons depend on it:
        // pageImage1 is 1 on the cover and 5 elsewhere.
        selector->setProperty("isFirstPage", slideId == 1);
        QMetaObject::invokeMethod(selector, "updatePreviewBackgroundSelector", Q_ARG(QVariant, backgroundId));
    }
    // Reads -1 when no built-in background is memorized, which is also the case while a custom
    // picture is.
    double memorized() { return selector->property("memorizedBackgroundId").toDouble(); }
    // The id is the second argument of the signal. -100 stands for no announcement, since -1 is a
    // real id, that of a custom picture.
    int lastId() { return announced->isEmpty() ? -100 : announced->last().at(1).toInt(); }
    bool checked(const char* button) { return scene->item(button)->property("checked").toBool(); }
    QStringList underlays() { return scene->root()->findChild<QObject*>(QStringLiteral("bookModel"))->property("underlays").toStringList(); }

    QuickScene* scene = nullptr;
    PaintCanvas* canvas = nullptr;
    QQuickItem* selector = nullptr;
    QSignalSpy* announced = nullptr;
};

void TestBackgroundSelector::initTestCase()
{
    // The scene's QML can use the canvas types only if they are registered before init loads it.
    registerCanvasQmlTypes();
}

void TestBackgroundSelector::init()
{
    scene = new QuickScene;
    // Set before loading, as the QML may read it while its items are being created.
    scene->context()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
    QVERIFY(scene->load(QStringLiteral("BackgroundScene.qml")));
    canvas = scene->item<PaintCanvas>("canvas");
    selector = scene->item("selector");
    QVERIFY(canvas && selector);
    // Nothing reaches the canvas while the buttons are first built.
    QVERIFY(selector->property("isLock").toBool());
    QMetaObject::invokeMethod(selector, "show", Q_ARG(QVariant, QVariant()));
    // Waits for the window to become fully opaque before a test clicks in it.
    QTRY_COMPARE(selector->opacity(), 1.0);
    // Created last, so announcements made while the scene loads and opens are not counted.
    announced = new QSignalSpy(canvas, &PaintCanvas::backgroundImageSet);
}

void TestBackgroundSelector::cleanup()
{
    delete announced;
    announced = nullptr;
    delete scene;
    scene = nullptr;
}

void TestBackgroundSelector::coverColourIsNotMemorized()
{
    showSpread(1, 32);
    QVERIFY(checked("pageColor0"));
    QVERIFY(announced->isEmpty());

    scene->click(scene->item("pageColor5"));
    // Colours count from 32, so pageColor5 is 32 + 5 = 37.
    QCOMPARE(lastId(), 37);
    QCOMPARE(canvas->backgroundUrl(), QUrl(QStringLiteral("qrc:/files/backgrounds/ff0000.jpg")));
    QCOMPARE(memorized(), -1.0);
    QVERIFY(checked("pageColor5"));
    QVERIFY(!checked("pageColor0"));

    // The cover is painted red on the canvas.
    const QImage grab = scene->screenshot(QStringLiteral("background_selector"));
    // The colour comes from a jpg, which need not decode to exact red, hence the tolerance.
    QVERIFY(QuickScene::near(grab.pixelColor(5, 5), Qt::red, 12));

    // Pictures of the cover spread are 0 to 3: the second is cover1.
    scene->click(scene->item("pageImage1"));
    QCOMPARE(lastId(), 1);
    QCOMPARE(memorized(), -1.0);
}

void TestBackgroundSelector::memorizedPictureGoesToNewSpreads()
{
    showSpread(2, 32);
    scene->click(scene->item("pageImage1"));
    // Pictures of inner spreads start at 4, so pageImage1 is 4 + 1 = 5.
    QCOMPARE(lastId(), 5);
    QCOMPARE(memorized(), 5.0);
    QVERIFY(checked("pageImage1"));
    QVERIFY(!checked("pageColor0"));

    // A new spread comes with the first colour; the page panel then gives it the memorized one.
    showSpread(3, 32);
    // Counted after showSpread, so the one further announcement is that of
    // setMemorizedBackgroundPage.
    const int before = announced->count();
    QMetaObject::invokeMethod(selector, "setMemorizedBackgroundPage");
    QCOMPARE(announced->count(), before + 1);
    QCOMPARE(lastId(), 5);
    QCOMPARE(canvas->backgroundUrl(), QUrl(QStringLiteral("qrc:/files/backgrounds/cover5.jpg")));
}

void TestBackgroundSelector::touchingTheChosenPictureFallsBack()
{
    showSpread(2, 32);
    scene->click(scene->item("pageImage2"));
    QCOMPARE(lastId(), 6);
    // A second click on a chosen picture takes the choice back: the spread gets the first colour,
    // 32, and that colour is memorized in place of picture 6.
    scene->click(scene->item("pageImage2"));
    QCOMPARE(lastId(), 32);
    QVERIFY(checked("pageColor0"));
    QVERIFY(!checked("pageImage2"));
    QCOMPARE(memorized(), 32.0);

    // Touching the chosen colour keeps it chosen and applies it again.
    const int before = announced->count();
    scene->click(scene->item("pageColor0"));
    QVERIFY(checked("pageColor0"));
    QCOMPARE(announced->count(), before + 1);
    QCOMPARE(lastId(), 32);
}

void TestBackgroundSelector::customPictureAfterColourWins()
{
    showSpread(2, 32);
    scene->click(scene->item("pageColor1"));
    QCOMPARE(memorized(), 33.0);

    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = QDir::homePath() + QStringLiteral("/custom.png");
    QVERIFY(picture.save(path));
    // A custom picture has no button and goes in with the id -1; the row is then told the same id
    // so that no button stays checked.
    canvas->setBackground(LocalUrl::fromPath(path), -1);
    QMetaObject::invokeMethod(selector, "updatePreviewBackgroundSelector", Q_ARG(QVariant, -1));
    // The canvas holds the mark for a memorized custom picture, while the selector's own id drops
    // from 33 to -1. Both must change, or the older colour would go to new spreads.
    QVERIFY(canvas->property("isMemorizedCustomBackground").toBool());
    QCOMPARE(memorized(), -1.0);
    QVERIFY(!checked("pageColor1"));

    showSpread(3, 32);
    QMetaObject::invokeMethod(selector, "setMemorizedBackgroundPage");
    QCOMPARE(lastId(), -1);
    // The picture comes back under a name with the spread's id, 3, and not as custom.png.
    QVERIFY(canvas->backgroundUrl().toString().endsWith(QStringLiteral("/background_3.jpg")));

    // Forgotten, new spreads get the first colour.
    QMetaObject::invokeMethod(selector, "resetMemorizedBackground");
    QCOMPARE(memorized(), -1.0);
    // The memorized id was already -1 before the reset, so this flag is what shows that the
    // picture was forgotten.
    QVERIFY(!canvas->property("isMemorizedCustomBackground").toBool());
    showSpread(4, 32);
    QMetaObject::invokeMethod(selector, "setDefaultBackgroundPage");
    QCOMPARE(lastId(), 32);
    QVERIFY(checked("pageColor0"));
}

void TestBackgroundSelector::nothingReachesTheCanvasWhileLocked()
{
    showSpread(2, 5);
    QVERIFY(checked("pageImage1"));
    QMetaObject::invokeMethod(selector, "updatePreviewCoverSelector", Q_ARG(QVariant, 2));
    QVERIFY(checked("backImage2"));
    QMetaObject::invokeMethod(selector, "updatePreviewBackgroundSelector", Q_ARG(QVariant, 40));
    // 40 - 32 = 8, so the mark moves from the picture to pageColor8.
    QVERIFY(checked("pageColor8"));
    QVERIFY(!checked("pageImage1"));
    // Calls that only update the marks must not act like clicks: no background is announced, no
    // underlay set and no id memorized, and the lock is off again afterwards.
    QVERIFY(announced->isEmpty());
    QVERIFY(underlays().isEmpty());
    QCOMPARE(memorized(), -1.0);
    QVERIFY(!selector->property("isLock").toBool());

    // An id with no button changes nothing; -1 leaves none chosen.
    QMetaObject::invokeMethod(selector, "updatePreviewBackgroundSelector", Q_ARG(QVariant, 60));
    // Id 2 is a picture of the cover, while the row shows an inner spread, so no button matches
    // it.
    QMetaObject::invokeMethod(selector, "updatePreviewBackgroundSelector", Q_ARG(QVariant, 2));
    QVERIFY(announced->isEmpty());
    QMetaObject::invokeMethod(selector, "updatePreviewBackgroundSelector", Q_ARG(QVariant, -1));
    for (const char* button : {"pageImage0", "pageImage1", "pageColor0", "pageColor8"})
        QVERIFY2(!checked(button), button);
}

void TestBackgroundSelector::underlayGoesToTheBookModel()
{
    showSpread(2, 32);
    QMetaObject::invokeMethod(selector, "updatePreviewCoverSelector", Q_ARG(QVariant, 32));
    scene->click(scene->item("backImage2"));
    scene->click(scene->item("backColor2"));
    // The model's list keeps the order of the clicks, picture first and then colour.
    QCOMPARE(underlays(), QStringList({"qrc:/files/backgrounds/back2.jpg", "qrc:/files/backgrounds/ffc000.jpg"}));
    // The underlay is never memorized and leaves the spread alone.
    QCOMPARE(memorized(), -1.0);
    QVERIFY(announced->isEmpty());

    QMetaObject::invokeMethod(selector, "setDefaultCover");
    // The default underlay is the white one, added to the list as a further entry.
    QCOMPARE(underlays().last(), QStringLiteral("qrc:/files/backgrounds/ffffff.jpg"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name is part of the application's data path, so it is set before init first asks for
    // PathSingleton.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestBackgroundSelector test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backgroundselector.moc"
