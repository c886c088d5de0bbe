// Transforms and arrangement of the selected layers: moving, resizing and rotating through the
// layer frame's steps, one undo state per transform, order, mirroring and the edited picture.

#include "canvasfixture.h"
#include "textlayer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace fixture;

namespace {

// A, B and C side by side, bottom to top.
void loadRow(PaintCanvas& canvas, bool textSecond = false)
{
    // The text variant has the same name, rectangle and picture size as the image variant, so rows
    // that differ only in `text` show what the kind of layer changes.
    ImageLayer* b = textSecond ? placed(new TextLayer(QStringLiteral("<p>b</p>"), QSize(100, 100)), "B",
                                        QRectF(300, 100, 100, 100), solid(QSize(100, 100)))
                               : opaque("B", QRectF(300, 100, 100, 100));
    // The list runs from bottom to top, so A is at position 0 in a snapshot list. Loading makes
    // the first history state, which is why an untouched canvas counts 1 and not 0.
    load(canvas, {opaque("A", QRectF(100, 100, 100, 100)), b, opaque("C", QRectF(500, 100, 100, 100))});
}

// Replaces the selection by clicking the layers in the given order. The comparison covers that
// order too. A failed check returns from this helper only, and the calling test runs on.
void select(PaintCanvas& canvas, const QStringList& layers)
{
    // An empty rectangle at a point clear of the row, which ends at x 600 and y 200, drops the
    // earlier selection. The clicks below only add.
    canvas.selectLayersByRect(QRectF(1000, 700, 0, 0), false);
    for (const QString& name : layers)
        click(canvas, name, true);
    QCOMPARE(names(canvas.selection()), layers);
}

// State 0 is the loaded slide and position 0 the bottom layer. `at` needs both to exist, so
// compare the state count before calling this.
QRectF snapshotRect(const PaintCanvas& canvas, int state, int position)
{
    return canvas.actionHistory().snapshots(state).at(position)->rect();
}

} // namespace

// Each test builds its own canvas, so nothing carries over between tests or rows. Steps change the
// live layers at once and `endTransform` records them, while reordering, mirroring and replacing
// the picture record their own state.
class TestCanvasTransforms : public QObject
{
    Q_OBJECT

private slots:
    void oneLayerTakesWholePixels_data();
    void oneLayerTakesWholePixels();
    void severalLayersFollowTheFrame_data();
    void severalLayersFollowTheFrame();
    void rotationTurnsTheLayersAboutTheCentre();
    void oneUndoStatePerTransform();
    void order_data();
    void order();
    void mirroring();
    void editedPictureComesBack();
};

void TestCanvasTransforms::oneLayerTakesWholePixels_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRectF>("expected");

    // The edges are rounded, not the size: 10.4 goes to 10 and the right edge 10.4 + 99.5 = 109.9
    // to 110, which gives a width of 100.
    QTest::newRow("fractions") << false << QRectF(10.4, 20.6, 99.5, 50.4) << QRectF(10, 21, 100, 50);
    // Halves go up. The edges 0.5 and 101 become 1 and 101, so the width is 100, where rounding
    // 100.5 by itself would give 101.
    QTest::newRow("halves") << false << QRectF(0.5, 0.5, 100.5, 100.5) << QRectF(1, 1, 100, 100);
    // The right edge 33.3 + 150.2 = 183.5 rounds to 184, so the width is 151 although 150.2 alone
    // would round to 150.
    QTest::newRow("text layer alone is resized too")
        << true << QRectF(33.3, 44.4, 150.2, 80.7) << QRectF(33, 44, 151, 81);
}

void TestCanvasTransforms::oneLayerTakesWholePixels()
{
    QFETCH(bool, text);
    QFETCH(QRectF, frame);
    QFETCH(QRectF, expected);

    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas, text);
    select(canvas, {"B"});
    const QUuid uuid = layerNamed(canvas, "B")->uuid();

    canvas.updateSelectedLayersRect(frame);
    QCOMPARE(layerNamed(canvas, "B")->rect(), expected);
    // The frame keeps its fractions although the layer took whole pixels, so the two rectangles
    // differ while the transform is pending.
    QCOMPARE(canvas.selectionFrame(), frame);
    QVERIFY(canvas.isTransformPending());
    // A step records nothing and keeps the id; the end of the transform does both.
    QCOMPARE(layerNamed(canvas, "B")->uuid(), uuid);
    QCOMPARE(canvas.actionHistory().stateCount(), 1);
}

void TestCanvasTransforms::severalLayersFollowTheFrame_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");

    // A and B span the box (100, 100, 301, 101), centred on (250.5, 150.5).
    QTest::newRow("moved") << false << QRectF(110, 120, 301, 101) << QRectF(110, 120, 100, 100)
                           << QRectF(310, 120, 100, 100);
    // The scale is 602 / 301 = 2 about x 250.5. B's left edge goes from 300 to 250.5 + 49.5 * 2 =
    // 349.5. Several layers keep such fractions, unlike a layer alone.
    QTest::newRow("twice as wide about the centre")
        << false << QRectF(-50.5, 100, 602, 101) << QRectF(-50.5, 100, 200, 100) << QRectF(349.5, 100, 200, 100);
    // The text layer keeps its size and only its centre follows the scale: 350 goes to 250.5 +
    // 99.5 * 2 = 449.5, so its left edge is at 399.5.
    QTest::newRow("text only moves") << true << QRectF(-50.5, 100, 602, 101) << QRectF(-50.5, 100, 200, 100)
                                     << QRectF(399.5, 100, 100, 100);
    QTest::newRow("half as high about the centre")
        << false << QRectF(100, 125.25, 301, 50.5) << QRectF(100, 125.25, 100, 50) << QRectF(300, 125.25, 100, 50);
}

void TestCanvasTransforms::severalLayersFollowTheFrame()
{
    QFETCH(bool, text);
    QFETCH(QRectF, frame);
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);

    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas, text);
    select(canvas, {"A", "B"});
    // The rows are worked out from this frame, which is one unit wider and higher than the layers'
    // own edges, 100 to 400 and 100 to 200.
    QCOMPARE(canvas.selectionFrame(), QRectF(100, 100, 301, 101));

    canvas.updateSelectedLayersRect(frame);
    QCOMPARE(layerNamed(canvas, "A")->rect(), a);
    QCOMPARE(layerNamed(canvas, "B")->rect(), b);
    QCOMPARE(layerNamed(canvas, "C")->rect(), QRectF(500, 100, 100, 100));
    QCOMPARE(canvas.selectionFrame(), frame);
}

void TestCanvasTransforms::rotationTurnsTheLayersAboutTheCentre()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas);
    select(canvas, {"A", "B"});
    const QRectF frame = canvas.selectionFrame();

    // Angles add up over the steps, to 90 degrees here. The pivot lies midway between the centres
    // (150, 150) and (350, 150), so A's offset (-100, 0) turns to (0, -100) and its centre to
    // (250, 50).
    canvas.rotateSelectedLayersRect(45, QPointF(250, 150));
    canvas.rotateSelectedLayersRect(45, QPointF(250, 150));
    ImageLayer* a = layerNamed(canvas, "A");
    ImageLayer* b = layerNamed(canvas, "B");
    QCOMPARE(a->rect().center(), QPointF(250, 50));
    QCOMPARE(b->rect().center(), QPointF(250, 250));
    QCOMPARE(a->rect().size(), QSizeF(100, 100));
    QCOMPARE(a->rotation(), 90.0);
    QCOMPARE(b->rotation(), 90.0);
    // The frame stays as it was before the turn and does not grow into a box around the turned
    // layers.
    QCOMPARE(canvas.selectionFrame(), frame);
    QVERIFY(canvas.isTransformPending());
}

void TestCanvasTransforms::oneUndoStatePerTransform()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas);
    QCOMPARE(canvas.actionHistory().stateCount(), 1);

    // With no step pending, the end of a transform records nothing.
    canvas.endTransform();
    QCOMPARE(canvas.actionHistory().stateCount(), 1);

    // Steps with nothing selected move nothing and leave nothing to record.
    canvas.updateSelectedLayersRect(QRectF(10, 10, 50, 50));
    canvas.rotateSelectedLayersRect(30, QPointF(100, 100));
    QVERIFY(!canvas.isTransformPending());
    canvas.endTransform();
    QCOMPARE(canvas.actionHistory().stateCount(), 1);

    select(canvas, {"A"});
    const QUuid uuid = layerNamed(canvas, "A")->uuid();
    // The spy starts after the selection, so it counts only what the transform itself announces.
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    for (int i = 1; i <= 20; ++i)
        canvas.updateSelectedLayersRect(QRectF(100 + 5 * i, 100, 100, 100));
    canvas.rotateSelectedLayersRect(10, QPointF(300, 150));
    QCOMPARE(history.count(), 0);
    canvas.endTransform();
    // The first call has recorded the pending steps, so the second finds none and must not add a
    // state.
    canvas.endTransform();

    QCOMPARE(history.count(), 1);
    QCOMPARE(canvas.actionHistory().stateCount(), 2);
    QVERIFY(!canvas.isTransformPending());
    QVERIFY(layerNamed(canvas, "A")->uuid() != uuid);
    QCOMPARE(snapshotRect(canvas, 0, 0), QRectF(100, 100, 100, 100));
    // The recorded rectangle is the final one, after twenty moves and the turn about a point off
    // the layer's centre, which shifts the layer as well.
    QCOMPARE(snapshotRect(canvas, 1, 0), layerNamed(canvas, "A")->rect());
    QCOMPARE(canvas.actionHistory().snapshots(1).at(0)->rotation(), 10.0);
    // The layers the transform left alone share their snapshots.
    QCOMPARE(canvas.actionHistory().snapshots(1).at(1), canvas.actionHistory().snapshots(0).at(1));
}

void TestCanvasTransforms::order_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("toFront");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("A and B to the front") << QStringList{"A", "B"} << true << QStringList{"C", "A", "B"};
    // The layers go to the bottom one by one in the order of selection: A first, then B beneath
    // it, which gives B, A, C. Going to the front the same way keeps A under B.
    QTest::newRow("A and B to the back") << QStringList{"A", "B"} << false << QStringList{"B", "A", "C"};
    QTest::newRow("A and C to the front") << QStringList{"A", "C"} << true << QStringList{"B", "A", "C"};
    QTest::newRow("already at the front") << QStringList{"B", "C"} << true << QStringList{"A", "B", "C"};
    QTest::newRow("already at the bottom") << QStringList{"A"} << false << QStringList{"A", "B", "C"};
    QTest::newRow("nothing selected") << QStringList{} << true << QStringList{"A", "B", "C"};
}

void TestCanvasTransforms::order()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, toFront);
    QFETCH(QStringList, expected);

    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas);
    select(canvas, selected);
    QList<QUuid> uuids;
    for (const QPointer<ImageLayer>& layer : canvas.layers())
        uuids.append(layer->uuid());

    canvas.selectedLayersChangeZ(toFront);
    QCOMPARE(names(canvas.layers()), expected);
    // The selection stays in click order even where the stacking order of the same layers is
    // reversed.
    QCOMPARE(names(canvas.selection()), selected);
    for (const QPointer<ImageLayer>& layer : canvas.layers())
        QVERIFY(uuids.contains(layer->uuid()));
    // An order that did not change is no undo step.
    const bool changed = expected != QStringList({"A", "B", "C"});
    QCOMPARE(canvas.actionHistory().stateCount(), changed ? 2 : 1);
}

void TestCanvasTransforms::mirroring()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas);

    canvas.mirrorSelectedLayers();
    // The call without a selection has recorded nothing.
    QCOMPARE(canvas.actionHistory().stateCount(), 1);

    select(canvas, {"A", "C"});
    const QUuid uuid = layerNamed(canvas, "A")->uuid();
    canvas.mirrorSelectedLayers();
    QVERIFY(layerNamed(canvas, "A")->isMirrored());
    QVERIFY(!layerNamed(canvas, "B")->isMirrored());
    QVERIFY(layerNamed(canvas, "C")->isMirrored());
    QVERIFY(layerNamed(canvas, "A")->uuid() != uuid);
    QCOMPARE(layerNamed(canvas, "A")->rect(), QRectF(100, 100, 100, 100));
    QCOMPARE(canvas.actionHistory().stateCount(), 2);

    // Mirroring again turns the layers back but is a step of its own, so the count rises to 3
    // instead of falling back.
    canvas.mirrorSelectedLayers();
    QVERIFY(!layerNamed(canvas, "A")->isMirrored());
    QCOMPARE(canvas.actionHistory().stateCount(), 3);
}

void TestCanvasTransforms::editedPictureComesBack()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    loadRow(canvas);
    // The 100 x 100 picture is now shown at half its width and 0.8 of its height, so a replacement
    // that lost either scale would show in the rectangle.
    layerNamed(canvas, "B")->setRect(QRectF(300, 100, 50, 80));

    QVERIFY(canvas.selectedLayer().isNull());
    canvas.replaceSelectedLayer(solid(QSize(200, 100), Qt::red));
    QCOMPARE(canvas.actionHistory().stateCount(), 1);

    select(canvas, {"B"});
    const QImage picture = canvas.selectedLayer();
    // The picture comes in its own size, not in the 50 x 80 at which it is shown.
    QCOMPARE(picture.size(), QSize(100, 100));
    // A copy: drawing into it leaves the layer alone.
    QImage edited = picture;
    edited.fill(Qt::red);
    QCOMPARE(QColor(layerNamed(canvas, "B")->image().pixel(0, 0)), QColor(Qt::black));

    // A null picture would leave the layer without size or picture: it is refused.
    canvas.replaceSelectedLayer(QImage());
    QCOMPARE(layerNamed(canvas, "B")->rect(), QRectF(300, 100, 50, 80));
    QCOMPARE(canvas.actionHistory().stateCount(), 1);

    const QUuid uuid = layerNamed(canvas, "B")->uuid();
    QSignalSpy selected(&canvas, &PaintCanvas::layersSelected);
    canvas.replaceSelectedLayer(solid(QSize(200, 100), Qt::red));
    ImageLayer* b = layerNamed(canvas, "B");
    // The scales and the top left corner are kept: 200 * 0.5 = 100 wide and 100 * 0.8 = 80 high.
    QCOMPARE(b->rect(), QRectF(300, 100, 100, 80));
    QCOMPARE(b->imageSize(), QSize(200, 100));
    QVERIFY(b->uuid() != uuid);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.last().at(0).toRectF(), QRectF(300, 100, 100, 80));
    QCOMPARE(canvas.actionHistory().stateCount(), 2);

    // An editor closed without changes gives the same picture back: the layer keeps its id and
    // nothing is recorded, in the layer's own format or converted.
    const QUuid editedId = b->uuid();
    canvas.replaceSelectedLayer(canvas.selectedLayer());
    // The pixel format differs here but the picture does not, so a comparison that took the format
    // into account would record a false edit.
    canvas.replaceSelectedLayer(canvas.selectedLayer().convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(b->rect(), QRectF(300, 100, 100, 80));
    QCOMPARE(b->uuid(), editedId);
    QCOMPARE(canvas.actionHistory().stateCount(), 2);
}

int main(int argc, char** argv)
{
    // The application object must exist before the tests create layers, since Qt's fonts and text
    // drawing depend on it.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestCanvasTransforms test;
    // The result is the number of failed tests, so the process exits with 0 only when all have
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvastransforms.moc"
