// Fitting an opened book to the canvas, and re-rendering its text layers: the queue on its own, and
// the real text generator in a window.

#include "bookfixture.h"
#include "canvasqml.h"
#include "hostilehtml.h"
#include "loopbackwatch.h"
#include "projectqml.h"
#include "textlayer.h"

#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace BookFixture;

namespace {

// The two sizes are picked to scale to whole numbers: at a ratio of 1.5, 20pt becomes 30pt and
// 14pt becomes 21pt.
const QString kHtml = QStringLiteral("<p style=\"font-size:20pt;\">Сказка</p><p style=\"font-size:14pt;\">x</p>");

// A book stored at `stored` with one spread: a picture layer and a text layer at the same rectangle,
// then `extraTexts` more text layers on a second spread.
QByteArray fittingBook(QSize stored, const QRectF& rect, const QString& html, int extraTexts = 0, double contentY = 0)
{
    ProjectBytes file;
    file.header("1.6.0");
    // The spread count has to agree with what follows: two when extraTexts adds a second spread,
    // otherwise one.
    file.size(stored.width(), stored.height()).i32(0).i32(extraTexts > 0 ? 2 : 1);
    file.i32(2);
    file.plainRecord(rect);
    file.layerEnd(false);
    // The text layer takes the same rectangle as the picture, so a test can tell how differently
    // the two kinds are scaled. contentY is how far the text is scrolled inside its rectangle.
    file.i32(3).string(html).size(0, 0).f64(contentY).rectF(rect.x(), rect.y(), rect.width(), rect.height());
    file.f64(0).i32(0);
    file.layerEnd(false);
    file.plainSpreadEnd(32);
    if (extraTexts > 0) {
        file.i32(extraTexts);
        for (int i = 0; i < extraTexts; ++i) {
            // Each extra layer holds its own index as text, so the order in which layers are asked
            // for can be read from the html alone.
            file.i32(3).string(QStringLiteral("<p>%1</p>").arg(i)).size(0, 0).f64(0).rectF(i, i, 10, 10).f64(0).i32(0);
            file.layerEnd(false);
        }
        file.plainSpreadEnd(32);
    }
    file.boolean(false).boolean(false);
    return file.data();
}

// Takes edges, not a size: span(100, 50, 300, 150) is 200 wide and 100 high. The expected
// rectangles in the tables are written the same way.
QRectF span(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

// Tests with a bare Book play the generator themselves, through a spy or a lambda on
// needToRegenerateText. Those that load GeneratorHost.qml use the real generator in a shown
// window, and wait for its signals or properties instead of expecting results at once.
class TestBookFitting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { clearTree(); }
    void cleanup();

    void fittingScalesByTheWidthRatio_data();
    void fittingScalesByTheWidthRatio();
    void withoutStoredWidthTheLayersStay_data();
    void withoutStoredWidthTheLayersStay();
    void bookWithoutTextFinishesWithinTheCall();
    void laterRequestsGoThroughTheEventLoop();
    void wrongAnswersDropTheLayer();
    void deletedQueuedLayerIsSkipped();
    void generatorCutsTheScrolledWindow();
    void savedAndOpenedThroughTheQml();
    void hostileTextInAnOpenedBook_data();
    void hostileTextInAnOpenedBook();

private:
    bool load(Book& book, const QByteArray& file);
    QTemporaryDir sources;
};

void TestBookFitting::initTestCase()
{
    QVERIFY(sources.isValid());
    // The same version that fittingBook writes into its header.
    paths()->appVersion = QStringLiteral("1.6.0");
    // Registration has to come before the first GeneratorHost.qml is loaded, since the window
    // tests look up a PaintCanvas and a SlideModel made by that QML.
    registerCanvasQmlTypes();
    registerProjectQmlTypes();
}

void TestBookFitting::cleanup()
{
    // The set of used media files is reached through paths() and outlives a Book, so it is emptied
    // after each test and each data row.
    paths()->usedMediaFiles().clear();
}

bool TestBookFitting::load(Book& book, const QByteArray& file)
{
    // Every call writes over the same fit.kelm. A failed write makes the whole load fail, so an
    // earlier book is never read by mistake.
    const QString path = sources.filePath("fit.kelm");
    return writeFile(path, file) && book.model.loadFromFile(LocalUrl::fromPath(path));
}

void TestBookFitting::fittingScalesByTheWidthRatio_data()
{
    QTest::addColumn<QSize>("canvasSize");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QRectF>("picture");
    QTest::addColumn<QRectF>("text");
    QTest::addColumn<QString>("html");
    const QString grown = QStringLiteral("<p style=\"font-size:30pt;\">Сказка</p><p style=\"font-size:21pt;\">x</p>");
    // The ratio is 1920 / 1280 = 1.5, which takes the corner (100, 50) to (150, 75) and the bottom
    // edge 150 to 225. The picture's right edge is expected at 449, not 450, and the text layer
    // ends 20 further right and 20 lower than the picture.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << true << span(150, 75, 449, 225) << span(150, 75, 469, 245)
                               << grown;
    // By height the ratio would be 900 / 720 = 1.25 and the top edge would land at 62.5. Expecting
    // 75 shows that the vertical coordinates follow the width too.
    QTest::newRow("1920x900: only the width counts")
        << QSize(1920, 900) << true << span(150, 75, 449, 225) << span(150, 75, 469, 245) << grown;
    // With a ratio of 1 nothing is touched: neither the shorter right edge of the picture nor the
    // extra 20 of the text layer is applied.
    QTest::newRow("equal sizes") << QSize(1280, 720) << false << span(100, 50, 300, 150) << span(100, 50, 300, 150)
                                 << kHtml;
}

void TestBookFitting::fittingScalesByTheWidthRatio()
{
    QFETCH(QSize, canvasSize);
    QFETCH(bool, changed);
    QFETCH(QRectF, picture);
    QFETCH(QRectF, text);
    QFETCH(QString, html);
    Book b;
    QVERIFY(load(b, fittingBook(QSize(1280, 720), span(100, 50, 300, 150), kHtml)));
    // Reading leaves spread 0 off the canvas.
    QVERIFY(b.canvas.layers().isEmpty());

    // The spy has to exist before recalcCoords, because the first request is sent inside that
    // call.
    QSignalSpy requests(&b.model, &SlideModel::needToRegenerateText);
    QCOMPARE(b.model.recalcCoords(canvasSize), changed);
    const QList<QPointer<ImageLayer>> layers = b.model.slideList().first().layers;
    QCOMPARE(layers.at(0)->rect(), picture);
    QCOMPARE(layers.at(1)->rect(), text);
    QCOMPARE(qobject_cast<TextLayer*>(layers.at(1).data())->html(), html);
    // Scaling the layers leaves the resolution read from the file as it was, so it does not tell
    // the size the layers have now.
    QCOMPARE(b.model.storedResolution(), QSize(1280, 720));
    // Text is re-rendered and spread 0 is put on the canvas either way.
    QCOMPARE(requests.count(), 1);
    // The request carries the html and rectangle after scaling, so fitting must be complete before
    // the first text is asked for. The uuid is what an answer has to bring back to find its layer.
    QCOMPARE(requests.first().at(0).toString(), html);
    QCOMPARE(requests.first().at(1).toString(), layers.at(1)->uuid().toString());
    QCOMPARE(requests.first().at(2).toRectF(), text);
    QCOMPARE(b.canvas.layers(), layers);
    // Slide ids count from 1, while positions in slideList() count from 0.
    QCOMPARE(b.canvas.slideId(), 1);
}

void TestBookFitting::withoutStoredWidthTheLayersStay_data()
{
    QTest::addColumn<QByteArray>("file");
    // A width of 0 or below gives no usable ratio: dividing by 0 has no result, and -5 would
    // mirror the layers.
    QTest::newRow("stored width 0") << fittingBook(QSize(0, 720), span(100, 50, 300, 150), kHtml);
    QTest::newRow("stored width negative") << fittingBook(QSize(-5, 720), span(100, 50, 300, 150), kHtml);
    // This header is followed directly by the counts, with no size between them: one spread with
    // one picture layer.
    ProjectBytes sizeless;
    sizeless.string("Kelm file version 1.0.1");
    sizeless.i32(0).i32(1).i32(1);
    sizeless.plainRecord(span(100, 50, 300, 150));
    sizeless.i32(0);
    sizeless.boolean(false).boolean(false).boolean(false).boolean(false).boolean(false);
    QTest::newRow("no stored size after a file with one") << sizeless.data();
}

void TestBookFitting::withoutStoredWidthTheLayersStay()
{
    QFETCH(QByteArray, file);
    Book b;
    // A file with a size read before must not lend it to the next one.
    QVERIFY(load(b, fittingBook(QSize(1280, 720), span(1, 1, 10, 10), kHtml)));
    QVERIFY(load(b, file));
    // A width of 1280 left over from the first book would give a ratio of 1.5, a result of true
    // and a picture moved to (150, 75).
    QCOMPARE(b.model.recalcCoords(QSize(1920, 1080)), false);
    QCOMPARE(b.model.slideList().first().layers.at(0)->rect(), span(100, 50, 300, 150));
}

void TestBookFitting::bookWithoutTextFinishesWithinTheCall()
{
    Book b;
    QVERIFY(load(b, onePlainLayerBook(span(100, 50, 300, 150))));
    QSignalSpy finished(&b.model, &SlideModel::projectOpeningFinished);
    QVERIFY(b.model.recalcCoords(QSize(1920, 1080)));
    // No event loop has run since recalcCoords, so the signal must have been sent from inside the
    // call. With no text layer to wait for, nothing else would ever trigger it.
    QCOMPARE(finished.count(), 1);
}

void TestBookFitting::laterRequestsGoThroughTheEventLoop()
{
    Book b;
    // Four text layers in all: one on the first spread and three on the second.
    QVERIFY(load(b, fittingBook(QSize(1280, 720), span(100, 50, 300, 150), kHtml, 3)));
    QStringList asked;
    // A generator that answers inside the request, as the QML one does.
    connect(&b.model, &SlideModel::needToRegenerateText, &b.model,
            [&](QString text, QString id, QRectF size, double, double) {
                asked << text;
                b.model.updateTextLayer(nullptr, size, id);
            });
    QSignalSpy finished(&b.model, &SlideModel::projectOpeningFinished);
    // Equal widths keep the html unscaled, so the texts can be compared with what was written into
    // the file.
    b.model.recalcCoords(QSize(1280, 720));
    // The first request was already answered inside the call, yet the second has not gone out.
    // Sending it straight from updateTextLayer would nest one request in another for as many
    // layers as the book has.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    // Layers are asked for in file order, first spread first, and each of them once.
    QCOMPARE(asked, (QStringList{kHtml, "<p>0</p>", "<p>1</p>", "<p>2</p>"}));
    QCOMPARE(b.model.queuedTextLayers(), 0);
}

void TestBookFitting::wrongAnswersDropTheLayer()
{
    Book b;
    QVERIFY(load(b, fittingBook(QSize(1280, 720), span(100, 50, 300, 150), kHtml, 1)));
    int asked = 0;
    connect(&b.model, &SlideModel::needToRegenerateText, &b.model, [&](QString, QString, QRectF size, double, double) {
        ++asked;
        // No layer has this id, so the answer cannot be matched to the layer that was asked for.
        b.model.updateTextLayer(nullptr, size, QStringLiteral("{not-a-layer}"));
    });
    QSignalSpy finished(&b.model, &SlideModel::projectOpeningFinished);
    // Each ignoreMessage call covers one message and fails the test if it does not come, so the
    // pair demands exactly one warning for each of the two text layers.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("text layer dropped"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("text layer dropped"));
    b.model.recalcCoords(QSize(1280, 720));
    QTRY_COMPARE(finished.count(), 1);
    // Two layers, each asked for three times before it is dropped. The limit is what lets the
    // opening finish although no answer ever fits.
    QCOMPARE(asked, 6);
    QCOMPARE(b.model.queuedTextLayers(), 0);
}

void TestBookFitting::deletedQueuedLayerIsSkipped()
{
    Book b;
    QVERIFY(load(b, fittingBook(QSize(1280, 720), span(100, 50, 300, 150), kHtml, 1)));
    // The list holds QPointers, so the deleted layer leaves a null entry at index 1 and the queue
    // has to cope with it.
    delete b.model.slideList().first().layers.at(1).data();
    QSignalSpy requests(&b.model, &SlideModel::needToRegenerateText);
    b.model.recalcCoords(QSize(1280, 720));
    // The deleted layer costs no request and no wait: the layer after it is asked for within the
    // same call. Nobody answers here, so the count stays at one.
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().first().toString(), QString("<p>0</p>"));
}

void TestBookFitting::generatorCutsTheScrolledWindow()
{
    // Bands of colour, one paragraph each, so that a cut taken from the wrong rows shows.
    QString html;
    // Hue steps of 12 run from 0 to 348, giving thirty different colours. mid(1) takes off the #
    // that the html already has.
    for (int i = 0; i < 30; ++i) {
        html += QStringLiteral("<p style=\"background-color:#%1; font-size:16pt;\">Строка %2</p>")
                    .arg(QColor::fromHsv(i * 12, 255, 220).name().mid(1))
                    .arg(i);
    }

    // The model is made by the QML, as the page panel makes it.
    QQuickView view;
    view.setSource(QUrl("qrc:/GeneratorHost.qml"));
    QCOMPARE(view.status(), QQuickView::Ready);
    auto* canvas = view.rootObject()->findChild<PaintCanvas*>("canvas");
    QVERIFY(canvas);
    auto* bookModel = view.rootObject()->findChild<SlideModel*>("bookModel");
    QVERIFY(bookModel);
    SlideModel& model = *bookModel;
    model.setCanvas(canvas);
    model.append(1, true, true);
    view.show();
    // The test reads pixels back from the window, which needs a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QString path = sources.filePath("text.kelm");
    // Scrolled by 40 with a height of 200, the layer has to show rows 40 to 239 of the laid-out
    // text.
    QVERIFY(writeFile(path, fittingBook(QSize(1280, 720), QRectF(100, 50, 320, 200), html, 0, 40)));
    QVERIFY(model.loadFromFile(LocalUrl::fromPath(path)));
    QSignalSpy finished(&model, &SlideModel::projectOpeningFinished);
    model.recalcCoords(QSize(1280, 720));
    QTRY_COMPARE(finished.count(), 1);

    // The document as the generator laid it out at the layer's width, drawn here on its own.
    auto* area = view.rootObject()->findChild<QQuickItem*>("textImageGeneratorArea");
    QVERIFY(area);
    QTextDocument* document = area->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    QCOMPARE(document->textWidth(), 320.0);
    QCOMPARE(document->documentMargin(), 10.0);
    // Images of different formats never compare equal, so the format must match the layer's. The
    // transparent fill keeps the gaps between the bands recognisable further down.
    QImage whole(document->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter painter(&whole);
        document->drawContents(&painter);
    }
    // These two checks guard the test itself: the cut must lie inside the document, and a cut from
    // row 0 must differ from one at row 40, or a wrong offset would go unnoticed.
    QVERIFY(whole.height() > 240);
    QVERIFY(whole.copy(0, 0, 320, 200) != whole.copy(0, 40, 320, 200));

    auto* text = qobject_cast<TextLayer*>(model.slideList().first().layers.at(1).data());
    QCOMPARE(text->rect(), QRectF(100, 50, 320, 200));
    QCOMPARE(text->image(), whole.copy(0, 40, 320, 200));

    // The window shows the re-rendered layer where it lies on the page.
    QList<int> opaqueRows;
    // Just the opaque rows can be compared with the window, since the page shows through the
    // others. Column 20 is sampled.
    for (int y = 0; y < 200; ++y) {
        if (qAlpha(whole.pixel(20, 40 + y)) == 255)
            opaqueRows << y;
    }
    QVERIFY(opaqueRows.size() > 50);
    const int probe = opaqueRows.at(opaqueRows.size() / 2);
    // The layer lies at (100, 50), so document pixel (20, 40 + probe) appears at (120, 50 + probe)
    // in the window. The repaint comes some time after the signal, hence the retry.
    QTRY_COMPARE(view.grabWindow().pixel(100 + 20, 50 + probe), whole.pixel(20, 40 + probe));
    const QImage grab = view.grabWindow();
    for (int y : {opaqueRows.first(), opaqueRows.at(opaqueRows.size() / 3), opaqueRows.last()})
        QCOMPARE(grab.pixel(100 + 20, 50 + y), whole.pixel(20, 40 + y));
}

void TestBookFitting::savedAndOpenedThroughTheQml()
{
    QQuickView view;
    view.setSource(QUrl("qrc:/GeneratorHost.qml"));
    QCOMPARE(view.status(), QQuickView::Ready);
    auto* canvas = view.rootObject()->findChild<PaintCanvas*>("canvas");
    auto* model = view.rootObject()->findChild<SlideModel*>("bookModel");
    QVERIFY(canvas && model);
    model->setCanvas(canvas);
    model->append(1, true, true);
    model->append(2, false, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // A red block on the covers and a blue one on the next spread, put there through the canvas.
    QImage red(200, 100, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    QImage blue(red.size(), red.format());
    blue.fill(Qt::blue);
    QList<QPointer<ImageLayer>> covers{placed(new ImageLayer(QImage()), QRectF(300, 200, 200, 100), red)};
    canvas->loadSlide(covers, model->slideList().at(0).backgroundUrl, 1, 32);
    // The covers are left before the next spread is made active, so the blue block loaded below
    // belongs to slide 2.
    model->setActive(0, false);
    model->setActive(1, true);
    QList<QPointer<ImageLayer>> inner{placed(new ImageLayer(QImage()), QRectF(700, 400, 200, 100), blue)};
    canvas->loadSlide(inner, model->slideList().at(1).backgroundUrl, 2, 32);

    const QString target = sources.filePath("through the window.kelm");
    // Functions written in QML take their arguments as QVariant, also when the value is a string.
    QMetaObject::invokeMethod(view.rootObject(), "save", Q_ARG(QVariant, target));
    // The save finishes later and reports through saveResult, which is empty until then.
    QTRY_VERIFY_WITH_TIMEOUT(!view.rootObject()->property("saveResult").toString().isEmpty(), 30000);
    QCOMPARE(view.rootObject()->property("saveResult").toString(), QString("saved"));

    // A new book, then the saved one again: the covers are on the page with their block.
    model->deleteAllSlides();
    model->append(1, true, true);
    // (400, 250) is the middle of the red block. Seeing white first proves that a red pixel later
    // comes from the opened file and not from the old page.
    QTRY_COMPARE(view.grabWindow().pixel(400, 250), qRgb(255, 255, 255));
    QMetaObject::invokeMethod(view.rootObject(), "open", Q_ARG(QVariant, target));
    QTRY_COMPARE(view.rootObject()->property("openResult").toString(), QString("opened"));
    QCOMPARE(model->rowCount(), 2);
    QTRY_COMPARE(view.grabWindow().pixel(400, 250), qRgb(255, 0, 0));
    // (800, 450) is the middle of the blue block, which must not show while the covers are on the
    // page. The next check finds it in the model instead.
    QCOMPARE(view.grabWindow().pixel(800, 450), qRgb(255, 255, 255));
    QCOMPARE(model->slideList().at(1).layers.first()->rect(), QRectF(700, 400, 200, 100));
}

void TestBookFitting::hostileTextInAnOpenedBook_data()
{
    HostileHtml::addRows();
}

// A book whose text layer holds hostile html, opened and laid out by the real text generator: the
// opening finishes, the generator's document holds the words and no picture, the layer gets its
// picture, and nothing reaches the loopback server the html names.
void TestBookFitting::hostileTextInAnOpenedBook()
{
    QFETCH(QString, html);
    QFETCH(QStringList, words);
    LoopbackWatch server;
    QVERIFY(server.isListening());
    // The html can be completed only once the server is listening, because it takes the server's
    // own address.
    html = HostileHtml::at(html, server.base());

    QQuickView view;
    view.setSource(QUrl("qrc:/GeneratorHost.qml"));
    QCOMPARE(view.status(), QQuickView::Ready);
    auto* canvas = view.rootObject()->findChild<PaintCanvas*>("canvas");
    auto* model = view.rootObject()->findChild<SlideModel*>("bookModel");
    QVERIFY(canvas && model);
    model->setCanvas(canvas);
    model->append(1, true, true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QString path = sources.filePath("hostile.kelm");
    QVERIFY(writeFile(path, fittingBook(QSize(1280, 720), QRectF(100, 50, 600, 400), html)));
    QVERIFY(model->loadFromFile(LocalUrl::fromPath(path)));
    QSignalSpy finished(model, &SlideModel::projectOpeningFinished);
    model->recalcCoords(QSize(1280, 720));
    QTRY_COMPARE(finished.count(), 1);

    auto* area = view.rootObject()->findChild<QQuickItem*>("textImageGeneratorArea");
    QVERIFY(area);
    QTextDocument* document = area->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    QVERIFY(!HostileHtml::holdsPictures(*document));
    QString missing;
    QVERIFY2(HostileHtml::keepsWords(document->toPlainText(), words, &missing), qPrintable(missing));
    auto* text = qobject_cast<TextLayer*>(model->slideList().first().layers.at(1).data());
    QVERIFY(text);
    QCOMPARE(text->image().size(), QSize(600, 400));
    // Draws the window once more, so that anything fetched during painting has been asked for
    // before the server is checked.
    view.grabWindow();
    QVERIFY(server.quiet(view.engine()));
    QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
}

QTEST_MAIN(TestBookFitting)
#include "tst_bookfitting.moc"
