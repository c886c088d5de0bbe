// Large pictures the user waits for in the editor screen. A 20000 x 20000 PNG and a 75-megapixel
// JPEG from the picture library, put on the spread as a layer, as the spread's background and as the
// book's underlay: the busy popup while they decode, the window drawing, the peak memory at most
// 500 MB above what the screen held before; a picture a layer cannot hold within the budget is
// refused with a message. A spread whose pictures take close to the budget, shown from the page
// panel: frames keep coming while it decodes, the busy popup shows, then the spread.

#include "hugepictures.h"

using namespace HugePictures;
using BookFixture::ProjectBytes;

namespace {

enum Action
{
    AsLayer,
    AsBackground,
    AsUnderlay
};

const char* actionName(Action action)
{
    switch (action) {
    case AsLayer:
        return "layer";
    case AsBackground:
        return "background";
    case AsUnderlay:
        return "underlay";
    }
    return "";
}

QColor jpegColour()
{
    return QColor(30, 90, 200);
}

// The side of the layers of the spread close to the budget: four of them take 924 MB decoded, 86 %
// of the 1 GiB budget.
constexpr int kNearBudgetSide = 7600;

QColor nearBudgetColour()
{
    return QColor(40, 160, 60);
}

} // namespace

class TestHugeInserts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void libraryPictures_data();
    void libraryPictures();
    void spreadCloseToTheBudget();

private:
    bool popupShown() { return shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool(); }
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->byId(QStringLiteral("paint_canvas"))); }
    SlideModel* model() { return qobject_cast<SlideModel*>(shell->byId(QStringLiteral("left_menu.slideModel"))); }
    QQuickItem* canvasItem() { return shell->item(QStringLiteral("paintCanvas")); }
    bool underlayLoading() { return shell->eval(QStringLiteral("back_image.status === Image.Loading")).toBool(); }

    std::unique_ptr<ShellWindow> shell;
    QString home;
    QString pngPath;
    QString jpegPath;
};

void TestHugeInserts::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    QVERIFY2(!ArchiverRun::program().isEmpty(), "the archiver must be installed");
    home = QDir::homePath();
    // The library's pictures folder of the test's own home.
    pngPath = home + QStringLiteral("/Pictures/huge.png");
    QVERIFY(writeBytes(pngPath, hugePng()));
    jpegPath = home + QStringLiteral("/Pictures/photo.jpg");
    {
        QImage photo(10000, 7500, QImage::Format_RGB888);
        photo.fill(jpegColour());
        QVERIFY(photo.save(jpegPath, "JPEG", 90));
    }
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
}

void TestHugeInserts::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestHugeInserts::libraryPictures_data()
{
    QTest::addColumn<bool>("png");
    QTest::addColumn<int>("action");
    for (bool png : {true, false}) {
        for (Action action : {AsLayer, AsBackground, AsUnderlay})
            QTest::addRow("%s as %s", png ? "20000 x 20000 PNG" : "75-megapixel JPEG", actionName(action))
                << png << int(action);
    }
}

// The library window's choices reach the editor screen as its signals: the layer ("Добавить"), the
// background and the underlay.
void TestHugeInserts::libraryPictures()
{
    QFETCH(bool, png);
    QFETCH(int, action);
    const QString path = png ? pngPath : jpegPath;
    const QColor colour = png ? hugeColour() : jpegColour();
    shell->eval(QStringLiteral("left_menu.createNewProject(); left_menu.hasChanges = false"));
    QTRY_VERIFY(!popupShown());
    QCOMPARE(canvas()->layers().size(), 0);

    PeakGrowth growth;
    FrameWatch frames(
        shell->window, [this] { return canvas()->isDecoding() || underlayLoading(); }, [this] { return popupShown(); });
    const QString url = LocalUrl::fromPath(path).toString();
    const QString call = action == AsLayer        ? QStringLiteral("image_gallery.addElementsToCanvas([\"%1\"])")
                         : action == AsBackground ? QStringLiteral("image_gallery.setBackgroundImage(\"%1\")")
                                                  : QStringLiteral("image_gallery.setCoverImage(\"%1\")");
    shell->eval(call.arg(url));
    QTRY_VERIFY_WITH_TIMEOUT(!canvas()->isDecoding() && !underlayLoading() && !popupShown(), 60000);

    if (action == AsLayer && png) {
        // 1.6 GB decoded is beyond what one spread may hold: refused, said, nothing added.
        QTRY_COMPARE(shell->eval(QStringLiteral("notification.text")).toString(),
                     QStringLiteral("Картинка слишком велика: huge.png"));
        QVERIFY(shell->eval(QStringLiteral("notification.visible")).toBool());
        QCOMPARE(canvas()->layers().size(), 0);
        QCOMPARE(takeWarnings(QStringLiteral("would take the spread beyond its budget")), 1);
    } else if (action == AsLayer) {
        QCOMPARE(canvas()->layers().size(), 1);
        QCOMPARE(canvas()->layers().first()->imageSize(), QSize(10000, 7500));
        QTRY_VERIFY(pixelsInItem(*shell, canvasItem(), colour) > 10000);
    } else if (action == AsBackground) {
        QTRY_VERIFY(pixelsInItem(*shell, canvasItem(), colour) > 10000);
    } else {
        QCOMPARE(shell->eval(QStringLiteral("back_image.status === Image.Ready")).toBool(), true);
        QTRY_VERIFY(pixelsInItem(*shell, shell->window->contentItem(), colour) > 10000);
    }
    shell->window->grabWindow().save(
        grabPath(QStringLiteral("hugeinserts_%1_%2.png").arg(png ? "png" : "jpeg").arg(actionName(Action(action)))));

    qInfo() << "peak growth" << growth.mib() << "MiB;" << frames.framesDuring << "frames while decoding";
    // A layer holds its picture whole (286 MiB for the JPEG); the undo history's state of the
    // insertion shares it until the layer is painted on.
    QVERIFY2(growth.mib() <= kMaxGrowthMiB, qPrintable(QString::number(growth.mib())));
    // What takes long shows the busy popup, the window drawing on: the whole 75-megapixel picture of
    // a layer and every fitting of the huge PNG (a JPEG is fitted by its decoder in a moment).
    const bool long_ = png ? action != AsLayer : action == AsLayer;
    if (long_) {
        QVERIFY(frames.popupSeen);
        QVERIFY2(frames.framesDuring >= 3, qPrintable(QString::number(frames.framesDuring)));
    }
}

// Spread 2 holds four layers of 7600 x 7600 (86 % of the budget), all held as their PNG files until
// the spread is shown. Its tile is clicked in the page panel.
void TestHugeInserts::spreadCloseToTheBudget()
{
    const QByteArray layerPng = SolidPng::file(kNearBudgetSide, kNearBudgetSide, nearBudgetColour());
    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    // Made on a canvas of this one's size, so no warning about another resolution stands in the way.
    file.size(qRound(canvasItem()->width()), qRound(canvasItem()->height())).i32(0).i32(2);
    file.i32(0);
    file.plainSpreadEnd(32);
    file.i32(4);
    for (int j = 0; j < 4; ++j) {
        file.i32(0).rectF(100 + j * 200, 100, 300, 300).f64(0).i32(1).bytes(layerPng);
        file.layerEnd(false);
    }
    file.plainSpreadEnd(32);
    file.boolean(false).boolean(false);
    const QString book = home + QStringLiteral("/near-budget.kelm");
    QVERIFY(packBook(file.data(), book));

    QSignalSpy opened(model(), &SlideModel::projectOpened);
    QVERIFY(QMetaObject::invokeMethod(shell->byId(QStringLiteral("left_menu")), "openVeskFile",
                                      Q_ARG(QVariant, LocalUrl::fromPath(book))));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 60000);
    QTRY_VERIFY(!popupShown());
    QCOMPARE(model()->rowCount(), 2);

    // The second tile of the strip, from the top.
    QList<QQuickItem*> tiles;
    QList<QQuickItem*> queue{shell->window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == QLatin1String("tileFrame") && item->isVisible())
            tiles.append(item);
        queue.append(item->childItems());
    }
    QCOMPARE(tiles.size(), 2);
    std::sort(tiles.begin(), tiles.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });

    FrameWatch frames(
        shell->window, [this] { return canvas()->isDecoding(); }, [this] { return popupShown(); });
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    shell->click(ShellWindow::scenePoint(tiles.at(1)));
    QTRY_COMPARE_WITH_TIMEOUT(shell->eval(QStringLiteral("left_menu.activeSlideArrayId")).toInt(), 1, 60000);
    QTRY_VERIFY(!popupShown());
    qInfo() << frames.framesDuring << "frames while the spread decoded";
    QVERIFY2(frames.framesDuring >= 3, qPrintable(QString::number(frames.framesDuring)));
    QVERIFY(frames.popupSeen);
    QCOMPARE(canvas()->layers().size(), 4);
    QTRY_VERIFY(pixelsInItem(*shell, canvasItem(), nearBudgetColour()) > 10000);
    shell->window->grabWindow().save(grabPath(QStringLiteral("hugeinserts_near_budget.png")));
}

int main(int argc, char** argv)
{
    return runShellTest<TestHugeInserts>(argc, argv);
}

#include "tst_hugeinserts.moc"
