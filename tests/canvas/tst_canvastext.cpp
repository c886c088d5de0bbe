// Text layers made from the text window's document: the cut, the width rule, replacing an edited
// layer, removing an emptied one, the double click that opens the editor, and inert resources.

#include "imagelayer.h"
#include "layerpoints.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "textlayer.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// The QML engine calls componentComplete() for items it creates. This canvas is made in C++, so
// the constructor calls it itself, after the size is set.
class Canvas : public PaintCanvas
{
public:
    Canvas()
    {
        setSize(QSize(1000, 600));
        componentComplete();
    }
};

// Ten lines of 30 px text in ten colours, 200 px wide: a document about 300 px tall whose rows
// show where a cut came from.
void fillDocument(QTextDocument& doc)
{
    QString html;
    const QStringList colours{"#ff0000", "#00aa00", "#0000ff", "#aa00aa", "#00aaaa",
                              "#aaaa00", "#555555", "#ff8800", "#0088ff", "#88ff00"};
    // Each paragraph has margin 0, so the coloured bands follow each other without gaps. A cut
    // taken some rows too high or low then shows different colours and fails the comparison.
    for (const QString& colour : colours)
        html += QStringLiteral("<p style=\"margin:0; font-size:24px; color:%1\">██████████</p>").arg(colour);
    doc.setDocumentMargin(0);
    // The text width equals the width of the box used in cutFollowsScroll, so the document is laid
    // out exactly as wide as the cut and columns match one to one.
    doc.setTextWidth(200);
    doc.setHtml(html);
}

// Returns null both for a missing layer and for a layer of another type, so one QVERIFY on the
// result catches either case. The cast relies on type() alone.
TextLayer* textLayer(ImageLayer* layer)
{
    return layer && layer->type() == ImageLayer::ImageLayerText ? static_cast<TextLayer*>(layer) : nullptr;
}

// Checks the rows from `from` up to but not including `to`. An empty range counts as transparent,
// so the call with 100 and 100 passes without reading a pixel.
bool transparentRows(const QImage& image, int from, int to)
{
    for (int y = from; y < to; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

// Each test builds its own documents and canvas, so no state passes between tests and they can run
// singly or in any order.
class TestCanvasText : public QObject
{
    Q_OBJECT

private slots:
    void cutFollowsScroll_data();
    void cutFollowsScroll();
    void widthRule_data();
    void widthRule();
    void fractionalSizeIsRoundedUp();
    void replacingKeepsRotationAndUndoSwapsHtml();
    void emptiedTextRemovesLayer();
    void doubleClickOpensOnlyOneTextLayer();
    void resourcesAreNeverLoaded();
};

// blankFrom is the first row of the 100 px high cut that lies below the document's end; 100 means
// that no row does.
void TestCanvasText::cutFollowsScroll_data()
{
    QTest::addColumn<double>("contentY");
    QTest::addColumn<int>("blankFrom");

    QTest::newRow("scrolled 40") << 40.0 << 100;
    QTest::newRow("near the end") << -1.0 << 50; // -1: 50 px above the document's end
}

void TestCanvasText::cutFollowsScroll()
{
    QFETCH(double, contentY);
    QFETCH(int, blankFrom);

    QTextDocument doc;
    fillDocument(doc);
    const int height = int(doc.size().height());
    // The height depends on the fonts of the machine. The bounds make sure that a cut at 40 is
    // filled completely (40 + 100 is below 250) before anything is compared.
    QVERIFY2(height > 250 && height < 350, qPrintable(QString::number(height)));
    // Resolves the -1 row once the real height is known: a document 300 px tall gives contentY
    // 250.
    if (contentY < 0)
        contentY = height - 50;
    // The expected picture comes from a second document with the same content, so nothing
    // addTextLayer does to the first one can reach it.
    QTextDocument reference;
    fillDocument(reference);
    const QImage render = PathSingleton::instance()->renderTextDocument(&reference);

    Canvas canvas;
    QSignalSpy modes(&canvas, &PaintCanvas::selectionModeChanged);
    canvas.addTextLayer(doc.toHtml(), &doc, QRectF(30, 40, 200, 100), QString(), contentY);
    QCOMPARE(canvas.layers().size(), 1);
    TextLayer* layer = textLayer(canvas.layers().first());
    QVERIFY(layer);
    QCOMPARE(layer->rect(), QRectF(30, 40, 200, 100));
    QCOMPARE(layer->contentY(), contentY);
    QCOMPARE(canvas.selection().size(), 1);
    QCOMPARE(canvas.actionHistory().index(), 1);
    // Adding one text announces the selection mode exactly once, although the call also creates
    // the layer and selects it.
    QCOMPARE(modes.count(), 1);

    // QImage's comparison fails when the formats differ, even for equal pixels, so the cut is
    // converted before it is held against the render.
    const QImage cut = layer->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(cut.size(), QSize(200, 100));
    // Only the rows the document still has can be compared. With height 300, contentY 250 leaves
    // min(100, 50) = 50 rows, and contentY 40 leaves all 100.
    const int rows = qMin(100, height - int(contentY));
    QCOMPARE(cut.copy(0, 0, 200, rows), render.copy(0, int(contentY), 200, rows));
    QVERIFY(transparentRows(cut, blankFrom, 100));
}

// Only centre and right alignment, in lower case with double quotes as toHtml() writes them, widen
// the layer. Justified text, capitals and single quotes keep the width of the box.
void TestCanvasText::widthRule_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("fullWidth");

    QTest::newRow("one centred paragraph") << "<p align=\"center\">c</p>" << true;
    QTest::newRow("right") << "<p align=\"right\">r</p>" << true;
    QTest::newRow("justified") << "<p align=\"justify\">j</p>" << false;
    QTest::newRow("left only") << "<p>l</p>" << false;
    QTest::newRow("upper case") << "<p ALIGN=\"CENTER\">c</p>" << false;
    QTest::newRow("single quotes") << "<p align='center'>c</p>" << false;
}

void TestCanvasText::widthRule()
{
    QFETCH(QString, extra);
    QFETCH(bool, fullWidth);

    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setTextWidth(320);
    // The document holds the same unaligned word in every row; the alignment is only in the HTML
    // string passed beside it. The outcome therefore depends on that string: 320 is the document's
    // text width, 120 the box's.
    doc.setPlainText("short");
    Canvas canvas;
    canvas.addTextLayer("<html><body><p>x</p>" + extra + "</body></html>", &doc, QRectF(0, 0, 120, 40), QString(), 0);
    QCOMPARE(canvas.layers().first()->rect().width(), fullWidth ? 320.0 : 120.0);
}

// A box a fraction of a pixel wider than whole pixels keeps that fraction: cut down, the layer would
// be narrower than the text laid out in it and wrap it anew when opened again.
void TestCanvasText::fractionalSizeIsRoundedUp()
{
    QTextDocument doc;
    doc.setTextWidth(320);
    doc.setPlainText("short");
    Canvas canvas;
    // The size goes up to whole pixels, 204.25 to 205 and 99.5 to 100, while the position stays.
    // The text width of 320 plays no part because nothing is centred or right aligned.
    canvas.addTextLayer(doc.toHtml(), &doc, QRectF(10, 20, 204.25, 99.5), QString(), 0);
    QCOMPARE(canvas.layers().first()->rect(), QRectF(10, 20, 205, 100));
    QCOMPARE(canvas.layers().first()->image().size(), QSize(205, 100));

    // Replacing the layer rounds the same way.
    const QString id = canvas.layers().first()->uuid().toString();
    // 150.01 tells rounding up from rounding to nearest: the first gives 151, the second 150. The
    // height of 120 is whole already and must not grow.
    canvas.addTextLayer(doc.toHtml(), &doc, QRectF(30, 40, 150.01, 120), id, 0);
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(canvas.layers().first()->rect(), QRectF(30, 40, 151, 120));
}

void TestCanvasText::replacingKeepsRotationAndUndoSwapsHtml()
{
    QTextDocument doc;
    doc.setPlainText("first");
    Canvas canvas;
    canvas.addTextLayer("<p>first</p>", &doc, QRectF(100, 100, 150, 60), QString(), 0);
    TextLayer* layer = textLayer(canvas.layers().first());
    // The rotation is set on the layer directly and adds no undo state, which is why the index is
    // 2 after the two addTextLayer calls.
    layer->addRotation(30);
    const QUuid oldId = layer->uuid();

    doc.setPlainText("second text");
    canvas.addTextLayer("<p>second</p>", &doc, QRectF(300, 200, 180, 70), oldId.toString(), 12);
    QCOMPARE(canvas.layers().size(), 1);
    // The edit is written into the existing layer object, so pointers to it stay valid. Its id
    // does change, so an id taken before the edit no longer matches this layer.
    QCOMPARE(canvas.layers().first().data(), static_cast<ImageLayer*>(layer));
    QCOMPARE(layer->rotation(), 30.0);
    QVERIFY(layer->uuid() != oldId);
    QCOMPARE(layer->rect(), QRectF(300, 200, 180, 70));
    QCOMPARE(layer->html(), QString("<p>second</p>"));
    QCOMPARE(layer->contentY(), 12.0);
    QVERIFY(layer->isShown());
    QCOMPARE(canvas.actionHistory().index(), 2); // one state per call

    // True undoes and false redoes. The layer is fetched from the canvas again after each step, so
    // the checks don't depend on history keeping the same object.
    canvas.historyAction(true);
    QCOMPARE(textLayer(canvas.layers().first())->html(), QString("<p>first</p>"));
    canvas.historyAction(false);
    QCOMPARE(textLayer(canvas.layers().first())->html(), QString("<p>second</p>"));

    // An id of a picture layer makes a new text layer and leaves the picture alone.
    auto* picture = new ImageLayer(QImage(QSize(20, 20), QImage::Format_ARGB32_Premultiplied));
    QList<QPointer<ImageLayer>> list = canvas.layers();
    list.append(picture);
    canvas.loadSlide(list, QUrl(), 1, 1);
    canvas.addTextLayer("<p>third</p>", &doc, QRectF(0, 0, 50, 50), picture->uuid().toString(), 0);
    // The text, the picture and the new text. The picture keeps its place at index 1 and its type,
    // so the id was not taken as a layer to replace.
    QCOMPARE(canvas.layers().size(), 3);
    QCOMPARE(canvas.layers().at(1)->type(), int(ImageLayer::ImageLayerGeneral));
}

void TestCanvasText::emptiedTextRemovesLayer()
{
    QTextDocument doc;
    Canvas canvas;
    // A new text with nothing typed adds nothing.
    canvas.addTextLayer(doc.toHtml(), &doc, QRectF(0, 0, 100, 100), QString(), 0);
    QVERIFY(canvas.layers().isEmpty());
    QCOMPARE(canvas.actionHistory().index(), 0);

    doc.setPlainText("keep me");
    canvas.addTextLayer("<p>keep me</p>", &doc, QRectF(10, 10, 150, 100), QString(), 0);
    // A rectangle of size zero selects like a click at that point.
    canvas.selectLayersByRect(QRectF(20, 20, 0, 0), false);
    QSignalSpy opened(&canvas, &PaintCanvas::showTextWindow);
    canvas.selectedLayersDoubleClick();
    QCOMPARE(opened.count(), 1);
    QVERIFY(!textLayer(canvas.layers().first())->isShown());

    doc.clear();
    // Argument 1 of showTextWindow is the id of the opened layer. Handing it back with an empty
    // document is what turns this call into a removal.
    canvas.addTextLayer(doc.toHtml(), &doc, QRectF(10, 10, 150, 100), opened.first().at(1).toString(), 0);
    QVERIFY(canvas.layers().isEmpty());
    // One state for adding the text and one for removing it; opening the editor in between records
    // none.
    QCOMPARE(canvas.actionHistory().index(), 2);

    canvas.historyAction(true);
    QCOMPARE(canvas.layers().size(), 1);
    TextLayer* back = textLayer(canvas.layers().first());
    QVERIFY(back);
    // The layer was hidden while its text was being edited. Undo must bring it back visible, or
    // the restored text would be in the list but not on the page.
    QVERIFY(back->isShown());
    QCOMPARE(back->html(), QString("<p>keep me</p>"));
}

void TestCanvasText::doubleClickOpensOnlyOneTextLayer()
{
    QTextDocument doc;
    doc.setPlainText("text");
    Canvas canvas;
    auto* picture = new ImageLayer(QImage(QSize(100, 100), QImage::Format_ARGB32_Premultiplied));
    // image() gives access to the layer's own picture, so the fill changes it in place. It has to
    // be opaque for the click at (550, 450) to hit the layer.
    picture->image().fill(Qt::red);
    picture->setRect(QRectF(500, 400, 100, 100));
    QList<QPointer<ImageLayer>> list{picture};
    canvas.loadSlide(list, QUrl(), 1, 1);
    canvas.addTextLayer("<p>text</p>", &doc, QRectF(10, 10, 150, 100), QString(), 7);
    TextLayer* text = textLayer(canvas.layers().last());
    // A point on the text itself: the layer is hit where its picture is not transparent.
    const QPoint onText = firstOpaquePoint(text);
    QVERIFY(onText.x() >= 0);

    QSignalSpy opened(&canvas, &PaintCanvas::showTextWindow);
    QSignalSpy frames(&canvas, &PaintCanvas::layersSelected);

    canvas.selectLayersByRect(QRectF(-100, -100, 1200, 800), false); // both
    QCOMPARE(canvas.selection().size(), 2);
    canvas.selectedLayersDoubleClick();
    canvas.selectLayersByRect(QRectF(550, 450, 0, 0), false); // the picture
    QCOMPARE(canvas.selection().size(), 1);
    canvas.selectedLayersDoubleClick();
    // Covers both attempts above: a double click with two layers selected and one on a picture
    // alone must each leave the editor closed.
    QCOMPARE(opened.count(), 0);
    QVERIFY(text->isShown());

    canvas.selectLayersByRect(QRectF(onText, QSizeF(0, 0)), false);
    QCOMPARE(canvas.selection().size(), 1);
    text->addRotation(15);
    // Drops the frames announced by the selections so far, so the single one counted below comes
    // from the double click.
    frames.clear();
    canvas.selectedLayersDoubleClick();
    QCOMPARE(opened.count(), 1);
    // The signal carries, in order, the HTML, the layer's id, its rectangle, its rotation and its
    // scroll position: what is needed to open the text where it lies.
    const QList<QVariant> args = opened.first();
    QCOMPARE(args.at(0).toString(), QString("<p>text</p>"));
    QCOMPARE(args.at(1).toString(), text->uuid().toString());
    QCOMPARE(args.at(2).toRectF(), text->rect());
    QCOMPARE(args.at(3).toDouble(), 15.0);
    QCOMPARE(args.at(4).toDouble(), 7.0);
    QVERIFY(!text->isShown());
    // Opening the editor also clears the selection and announces an empty frame, so no handles
    // stay around the hidden layer.
    QVERIFY(canvas.selection().isEmpty());
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.first().at(0).toRectF(), QRectF());

    canvas.showTextLayer(text->uuid().toString());
    QVERIFY(text->isShown());
    canvas.showTextLayer("{00000000-0000-0000-0000-000000000000}");
}

void TestCanvasText::resourcesAreNeverLoaded()
{
    QTemporaryDir dir;
    // The file really exists and is pure red, so if any of the three references were followed,
    // exact red pixels could appear in the cut.
    QImage red(QSize(80, 80), QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath("secret.png");
    QVERIFY(red.save(path));
    const QString html = QStringLiteral("<html><body style=\"background-image:url(%1)\"><p>words "
                                        "<img src=\"%1\" width=\"80\" height=\"80\"></p>"
                                        "<table background=\"%1\"><tr><td>cell</td></tr></table></body></html>")
                             .arg(QUrl::fromLocalFile(path).toString());
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(300);

    Canvas canvas;
    canvas.addTextLayer(html, &doc, QRectF(0, 0, 300, 200), QString(), 0);
    TextLayer* layer = textLayer(canvas.layers().first());
    // The reference has to be gone from the stored HTML too, not just from the picture, while the
    // words around it are kept.
    QVERIFY(!layer->html().contains("secret.png"));
    QVERIFY(layer->html().contains("words"));
    const QImage cut = layer->image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x)
            QVERIFY(cut.pixel(x, y) != qRgb(255, 0, 0));
    }
}

// QTEST_MAIN creates the application object before the tests run; laying out text needs it for its
// fonts. The moc include supplies the meta-object code of a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestCanvasText)
#include "tst_canvastext.moc"
