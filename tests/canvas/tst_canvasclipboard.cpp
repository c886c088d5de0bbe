// Duplicate, copy, paste, delete and saving the selection as a picture, on a canvas without a window.

#include "animatedlayer.h"
#include "canvasdriver.h"
#include "gallerylayer.h"
#include "layerfields.h"
#include "localurl.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace CanvasDriver;

namespace {

// What a copy must show like its source: the record fields and the mirror.
QStringList looks(const ImageLayer* layer)
{
    // The layer's identity and lock state are left to the callers, which check them separately
    // because copies differ there on purpose.
    return LayerFields::of(*layer, LayerFields::Record) << QStringLiteral("mirrored=%1").arg(layer->isMirrored());
}

// The layers' positions in `list`, in the order of `layers`.
QList<int> positions(const QList<QPointer<ImageLayer>>& list, const QList<QPointer<ImageLayer>>& layers)
{
    QList<int> result;
    for (const QPointer<ImageLayer>& layer : layers)
        result << list.indexOf(layer);
    // A layer that is missing from `list` gives -1 instead of being dropped, so a stray member
    // shows up as a failed comparison.
    return result;
}

// The sorted positions of a layer's group members in `list`.
QList<int> memberPositions(const QList<QPointer<ImageLayer>>& list, const ImageLayer* layer)
{
    QList<int> result = positions(list, layer->groupMembers());
    // Sorted because the order in which a layer names its group members is no part of what the
    // tests check. The layer itself is not among them: in a pair, each one gives only the position
    // of the other.
    std::sort(result.begin(), result.end());
    return result;
}

// Replaces the selection with the given layers, groups them and leaves them selected. A test may
// rely on that and act on the group right after this call, as the duplicate test does.
void group(Canvas& canvas, const QList<int>& indexes)
{
    canvas.selectAt(indexes);
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot it is named after. Each test builds its own canvas, so they share only the
// animated picture files and the path singleton.
class TestCanvasClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void duplicateShiftsTowardTheMiddle_data();
    void duplicateShiftsTowardTheMiddle();
    void duplicatePutsClonesAboveTheirSourcesAndSelectsThem();

    void copyAndPasteAcrossSpreads();
    void lockedLayerIsPastedUnlocked();
    void emptyClipboardPastesNothingAndRecordsNothing();
    void spreadCopyKeepsLockingAndGroups();

    void deleteThenUndoGivesTheSameLayersBack_data();
    void deleteThenUndoGivesTheSameLayersBack();
    void deletingTheOnlyLayerLeavesAnEmptySpread();

    void savedPicturesNeverReplaceEarlierOnes();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
};

void TestCanvasClipboard::initTestCase()
{
    // Qt Test runs no test function if this slot fails, so a missing temporary folder is reported
    // once here and not by each test.
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
    QVERIFY(installGifs());
}

// A canvas that is destroyed deletes the animated pictures that only its layers and history used.
void TestCanvasClipboard::init()
{
    // Qt Test calls this before each test function and again before each data row, so a row cannot
    // find the files gone because of the row before it.
    QVERIFY(installGifs());
}

void TestCanvasClipboard::duplicateShiftsTowardTheMiddle_data()
{
    // The values in a row are streamed in the order of these columns, and QFETCH finds a column by
    // the name of its variable. A renamed column needs the same change in the test function.
    QTest::addColumn<QList<QRectF>>("rects");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<int>("xSign");
    QTest::addColumn<int>("ySign");
    // The selection's box on screen: the integer box of the turned rectangles' corners (x + width and
    // y + height included), so one pixel wider and higher than an unturned rectangle.
    QTest::addColumn<QSize>("box");
    // The canvas is 1148 x 811: its middle is (574, 405.5). The box's left and top edges decide.
    QTest::newRow("upper left: right and down") << QList<QRectF>{{100, 100, 200, 120}} << 0.0 << 1 << 1 << QSize(201, 121);
    // Left edge 800 is past 574 and top edge 600 past 405.5, so both signs are negative. The
    // offset is -201 / 4 = -50.25 across and -121 / 4 = -30.25 down.
    QTest::newRow("lower right: left and up") << QList<QRectF>{{800, 600, 200, 120}} << 0.0 << -1 << -1 << QSize(201, 121);
    QTest::newRow("upper right: left and down") << QList<QRectF>{{800, 100, 200, 120}} << 0.0 << -1 << 1 << QSize(201, 121);
    QTest::newRow("lower left: right and up") << QList<QRectF>{{100, 600, 200, 120}} << 0.0 << 1 << -1 << QSize(201, 121);
    // Left edge 500 is before 574, so the shift goes right even though the rectangle reaches 800.
    // Top edge 500 is past 405.5, so it goes up: the offset is (75.25, -25.25).
    QTest::newRow("box starts left of the middle, ends right of it")
        << QList<QRectF>{{500, 500, 300, 100}} << 0.0 << 1 << -1 << QSize(301, 101);
    // Unturned it would start left of the middle; turned about (620, 130), its corners land at
    // x 590 … 650, y 30 … 230.
    QTest::newRow("rotated: its turned box counts")
        << QList<QRectF>{{520, 100, 200, 60}} << 90.0 << -1 << 1 << QSize(61, 201);
    // (100, 100) … (200, 200) and (300, 250) … (450, 350).
    QTest::newRow("two layers: one box, one offset")
        << QList<QRectF>{{100, 100, 100, 100}, {300, 250, 150, 100}} << 0.0 << 1 << 1 << QSize(351, 251);
}

void TestCanvasClipboard::duplicateShiftsTowardTheMiddle()
{
    QFETCH(QList<QRectF>, rects);
    QFETCH(double, rotation);
    QFETCH(int, xSign);
    QFETCH(int, ySign);
    QFETCH(QSize, box);

    Canvas canvas;
    QList<QPointer<ImageLayer>> layers;
    // Plain pointers to the sources, in the order of `rects`. They stay usable by index after the
    // clones have moved the sources to other positions in the canvas's list.
    QList<ImageLayer*> sources;
    for (const QRectF& rect : rects) {
        ImageLayer* layer = pictureLayer(rect, Qt::red);
        layer->addRotation(rotation);
        layers << layer;
        sources << layer;
    }
    canvas.load(layers);
    canvas.setSelectionMode(true);
    canvas.select(sources);
    // Created after loading and selecting, so it counts only what duplicating emits.
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);

    canvas.duplicateSelectedLayers();

    QCOMPARE(canvas.layers().size(), 2 * rects.size());
    QCOMPARE(history.count(), 1);
    // The shift is a quarter of the selection's box, the same for every layer, so several layers
    // keep their arrangement. Dividing by 4.0 keeps the fraction: 201 gives 50.25, where whole
    // numbers would give 50.
    const QPointF offset(xSign * box.width() / 4.0, ySign * box.height() / 4.0);
    for (int i = 0; i < rects.size(); ++i) {
        // Sources and clones alternate in the list: source 0 at 0, its clone at 1, source 1 at 2,
        // its clone at 3.
        const ImageLayer* clone = canvas.layers().at(2 * i + 1);
        // The rectangle compared here is the unturned one. For the rotated row it moves by a
        // quarter of the turned box, (-15.25, 50.25), and keeps its own size of 200 x 60.
        QCOMPARE(clone->rect(), rects.at(i).translated(offset));
        QCOMPARE(clone->rotation(), rotation);
        QCOMPARE(clone->image(), sources.at(i)->image());
        QVERIFY(clone->uuid() != sources.at(i)->uuid());
        // The source stays where it was.
        QCOMPARE(sources.at(i)->rect(), rects.at(i));
    }
}

void TestCanvasClipboard::duplicatePutsClonesAboveTheirSourcesAndSelectsThem()
{
    Canvas canvas;
    ImageLayer* a = pictureLayer(QRectF(100, 100, 100, 100), Qt::red);
    ImageLayer* c = pictureLayer(QRectF(700, 500, 100, 100), Qt::green);
    // A gallery: its play button is hidden while it is selected.
    auto* b = new GalleryLayer(QStringList{QStringLiteral("missing.png")}, QSize(200, 150));
    b->setRect(QRectF(300, 150, 200, 150));
    canvas.load({a, c, b});
    canvas.setSelectionMode(true);
    // Groups a and b with c lying between them, ungrouped. Both stay selected for the duplication
    // below.
    group(canvas, {0, 2});

    // The spies start after the grouping, so signals from selecting and grouping the sources do
    // not count.
    QSignalSpy sizes(&canvas, &PaintCanvas::selectedLayersSizeChanged);
    QSignalSpy groupState(&canvas, &PaintCanvas::layerGroupStateChanged);
    QSignalSpy frame(&canvas, &PaintCanvas::layersSelected);
    canvas.duplicateSelectedLayers();

    // Each clone directly above its source, even below layers that were above the source.
    const QList<QPointer<ImageLayer>>& list = canvas.layers();
    // The list goes from a, c, b to a, a's clone, c, b, b's clone.
    QCOMPARE(list.size(), 5);
    QCOMPARE(list.at(0).data(), a);
    QCOMPARE(list.at(2).data(), c);
    QCOMPARE(list.at(3).data(), static_cast<ImageLayer*>(b));
    ImageLayer* aClone = list.at(1);
    ImageLayer* bClone = list.at(4);
    QCOMPARE(aClone->type(), int(ImageLayer::ImageLayerGeneral));
    QCOMPARE(bClone->type(), int(ImageLayer::ImageLayerGallery));

    // The clones are grouped with each other only; the sources keep their own group.
    QCOMPARE(memberPositions(list, aClone), QList<int>{4});
    QCOMPARE(memberPositions(list, bClone), QList<int>{1});
    // Position 3 is b, pushed up from 2 by the clone that went in above a.
    QCOMPARE(memberPositions(list, a), QList<int>{3});

    // The clones are the selection, and everything that shows the selection follows it.
    QCOMPARE(positions(list, canvas.selection()), (QList<int>{1, 4}));
    QCOMPARE(canvas.selectedLayersSize(), 2);
    QVERIFY(!sizes.isEmpty());
    QVERIFY(!groupState.isEmpty());
    // The state describes the new selection: the clones form a complete group of their own, so it
    // reads as grouped.
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupGrouped));
    // Exactly one frame is announced, already the final one. A frame for each clone, or one for
    // the old selection first, would fail here.
    QCOMPARE(frame.count(), 1);
    const QRect box = aClone->rotatedBounds() | bClone->rotatedBounds();
    QCOMPARE(frame.at(0).at(0).toRectF(), QRectF(box));
    QCOMPARE(canvas.selectionFrame(), QRectF(box));
    QVERIFY(!bClone->playButton()->isShown());
    // The source has lost its selection to the clone, so its play button is back and can be
    // pressed. The hit test below answers with the layer's position in the list, 3 for b.
    QVERIFY(b->playButton()->isShown());
    QCOMPARE(
        canvas.getPressedPlayButtonId(int(b->playButtonRect().center().x()), int(b->playButtonRect().center().y())), 3);
}

void TestCanvasClipboard::copyAndPasteAcrossSpreads()
{
    Canvas canvas;
    ImageLayer* turned = pictureLayer(QRectF(100, 100, 160, 90), Qt::blue);
    // Turned and mirrored so that a copy which loses either value differs from its source.
    turned->addRotation(30);
    turned->toggleMirrored();
    auto* animated = new AnimatedLayer(QStringLiteral("anim_once.gif"), QSize(), false, false);
    animated->setRect(QRectF(400, 100, 160, 120));
    ImageLayer* c = pictureLayer(QRectF(100, 400, 100, 100), Qt::red);
    ImageLayer* d = pictureLayer(QRectF(300, 400, 100, 100), Qt::green);
    canvas.load({turned, animated, c, d}, 3);
    canvas.setSelectionMode(true);
    group(canvas, {2, 3});
    // A copy of the list, kept because the canvas gets other layers further down. The expected
    // looks are taken from it before anything is copied.
    const QList<QPointer<ImageLayer>> sources = canvas.layers();
    QStringList expected;
    for (const QPointer<ImageLayer>& source : sources)
        expected << looks(source);

    canvas.selectLayersByRect(QRectF(QPointF(0, 0), QSizeF(kCanvasSize)), false);
    // The rectangle covers the whole canvas, so all four layers are selected, in the order in
    // which they lie.
    QCOMPARE(canvas.selectedLayersSize(), 4);
    QSignalSpy copied(&canvas, &PaintCanvas::layersCopiedChanged);
    canvas.copyLayers();
    // The value is 1 with four layers copied: it tells whether the clipboard holds something, not
    // how many layers.
    QCOMPARE(canvas.layersCopied(), 1);
    QVERIFY(copied.count() >= 1);
    // Counted after the copy, so whatever copying registered is already in the number and the
    // difference at the end comes from the pastes alone.
    const int registeredBefore = PathSingleton::instance()->usedMediaFiles().count(QStringLiteral("anim_once.gif"));

    // Another spread comes onto the canvas; the book model keeps the first one.
    QList<QPointer<ImageLayer>> first = canvas.layers();
    // The test stands in for the book model: `first` holds these layers while another spread is
    // shown, and the loop at the end deletes them.
    canvas.setAnimationsActive(false);
    canvas.load({pictureLayer(QRectF(0, 0, 50, 50), Qt::black)}, 4);
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.pasteLayers();
    canvas.pasteLayers();
    // Each paste records one state, however many layers it adds.
    QCOMPARE(history.count(), 2);
    QVERIFY(canvas.isHistoryBack());

    const QList<QPointer<ImageLayer>> list = canvas.layers();
    QCOMPARE(list.size(), 9);
    // The new spread's own picture is at 0, the first set at 1 to 4 and the second at 5 to 8.
    // Within a set the order is that of the sources: turned, animated, then the pair. In the
    // second set the pair is therefore at 7 and 8.
    for (int set = 0; set < 2; ++set) {
        QStringList pasted;
        for (int i = 0; i < 4; ++i) {
            const ImageLayer* layer = list.at(1 + 4 * set + i);
            pasted << looks(layer);
            QVERIFY(!first.contains(list.at(1 + 4 * set + i)));
            QVERIFY(!layer->locking());
        }
        QCOMPARE(pasted, expected);
        // The pair is grouped among itself, within its own set.
        QCOMPARE(memberPositions(list, list.at(3 + 4 * set)), QList<int>{4 + 4 * set});
        QVERIFY(list.at(1 + 4 * set)->groupMembers().isEmpty());
        // The pasted animated picture plays like the original: on press, not looping.
        auto* pastedAnimated = qobject_cast<AnimatedLayer*>(list.at(2 + 4 * set));
        QVERIFY(pastedAnimated->hasMovie());
        QVERIFY(!pastedAnimated->isLooped());
    }
    // One more use for each paste. The file must stay registered as long as a layer plays it, so a
    // paste that forgot this could lose its picture when another layer goes.
    QCOMPARE(PathSingleton::instance()->usedMediaFiles().count(QStringLiteral("anim_once.gif")), registeredBefore + 2);
    // Pasted layers are not selected, and the clipboard keeps its own layers.
    QCOMPARE(canvas.selectedLayersSize(), 0);

    // Deleting one set leaves the other and the clipboard.
    canvas.selectAt({5, 6, 7});
    // Three positions are given but four layers are selected: picking 7 brings in its group
    // partner at 8.
    QCOMPARE(canvas.selectedLayersSize(), 4);
    canvas.deleteSelectedLayers();
    // `list` was copied before the deletion. Its pointers to the deleted set are null by now, but
    // the first five still point to the layers that must remain.
    QCOMPARE(canvas.layers(), list.mid(0, 5));
    QCOMPARE(canvas.layersCopied(), 1);
    // Five layers are left and four come back, which shows that deleting pasted layers took
    // nothing from the clipboard.
    canvas.pasteLayers();
    QCOMPARE(canvas.layers().size(), 9);

    for (const QPointer<ImageLayer>& layer : first)
        delete layer.data();
}

void TestCanvasClipboard::lockedLayerIsPastedUnlocked()
{
    Canvas canvas;
    canvas.load({pictureLayer(QRectF(100, 100, 100, 100), Qt::red)});
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    canvas.lockingSelectedLayers(true);
    canvas.copyLayers();
    canvas.pasteLayers();
    // The source keeps its lock and the pasted layer comes without one. Copying a whole spread
    // behaves differently and keeps the lock, as a later test checks.
    QCOMPARE(canvas.layers().size(), 2);
    QVERIFY(canvas.layers().at(0)->locking());
    QVERIFY(!canvas.layers().at(1)->locking());
}

void TestCanvasClipboard::emptyClipboardPastesNothingAndRecordsNothing()
{
    Canvas canvas;
    canvas.load({pictureLayer(QRectF(100, 100, 100, 100), Qt::red)});
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    canvas.copyLayers();
    QCOMPARE(canvas.layersCopied(), 1);

    // Copy with nothing selected empties the clipboard.
    canvas.selectLayersByRect(QRectF(900, 700, 0, 0), false);
    // The rectangle has no size and lies at (900, 700), away from the picture at 100 to 200, so it
    // hits nothing and the old selection is dropped.
    QCOMPARE(canvas.selectedLayersSize(), 0);
    QSignalSpy copied(&canvas, &PaintCanvas::layersCopiedChanged);
    canvas.copyLayers();
    QCOMPARE(canvas.layersCopied(), 0);
    QVERIFY(copied.count() >= 1);

    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.pasteLayers();
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(history.count(), 0);
    // Nothing has been recorded since loading: selecting, copying and the empty paste all leave
    // the history alone.
    QVERIFY(!canvas.isHistoryBack());

    // So does clearing it, whatever it held.
    canvas.selectAt({0});
    canvas.copyLayers();
    canvas.clearCopiedLayers();
    QCOMPARE(canvas.layersCopied(), 0);
}

void TestCanvasClipboard::spreadCopyKeepsLockingAndGroups()
{
    Canvas canvas;
    ImageLayer* locked = pictureLayer(QRectF(100, 100, 100, 100), Qt::red);
    ImageLayer* mirrored = pictureLayer(QRectF(300, 100, 120, 80), Qt::blue);
    mirrored->toggleMirrored();
    auto* animated = new AnimatedLayer(QStringLiteral("anim_endless.gif"), QSize(), false, false);
    animated->setRect(QRectF(600, 100, 160, 120));
    canvas.load({locked, mirrored, animated, pictureLayer(QRectF(100, 400, 100, 100), Qt::green),
                 pictureLayer(QRectF(300, 400, 100, 100), Qt::yellow)});
    canvas.setSelectionMode(true);
    group(canvas, {3, 4});
    canvas.selectAt({0});
    canvas.lockingSelectedLayers(true);

    ImageLayer* kept = pictureLayer(QRectF(0, 0, 10, 10), Qt::black);
    QList<QPointer<ImageLayer>> copy{kept};
    // Fills the given list with copies of all layers on the canvas. Unlike a paste, it does not
    // put them on the canvas.
    canvas.makeLayersCopy(copy);

    // Emptied first, its layer not deleted.
    QCOMPARE(copy.size(), 5);
    QVERIFY(!copy.contains(kept));
    // The call only dropped this layer from the list, so the test still owns it. Had the call
    // deleted it, this would delete it twice.
    delete kept;
    for (int i = 0; i < 5; ++i) {
        const ImageLayer* source = canvas.layers().at(i);
        QVERIFY(copy.at(i).data() != source);
        QVERIFY(copy.at(i)->uuid() != source->uuid());
        // The looks must agree although object and identity differ, so the copy can stand beside
        // its source.
        QCOMPARE(looks(copy.at(i)), looks(source));
        QCOMPARE(copy.at(i)->locking(), source->locking());
    }
    QVERIFY(copy.at(0)->locking());
    // The copies are grouped with each other. If a copy still named a source as its partner, the
    // position would be -1, because no source is in this list.
    QCOMPARE(memberPositions(copy, copy.at(3)), QList<int>{4});

    // A copy of one member of a pair belongs to no group.
    QList<QPointer<ImageLayer>> one{canvas.layers().at(3)};
    const QList<QPointer<ImageLayer>> single = canvas.layersCopy(one);
    QCOMPARE(single.size(), 1);
    // The partner at 4 was not among the layers to copy, so the group is dropped and not kept with
    // a single member or tied to the original pair.
    QVERIFY(single.first()->groups().isEmpty());

    // These copies were never given to the canvas, so the test has to delete them.
    for (const QPointer<ImageLayer>& layer : copy + single)
        delete layer.data();
}

void TestCanvasClipboard::deleteThenUndoGivesTheSameLayersBack_data()
{
    // The position that is selected, the positions that must go with it, and whether the selection
    // is locked before it is deleted.
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<bool>("lockFirst");
    // The spread: a picture, a grouped pair, an animated picture that plays on press.
    QTest::newRow("grouped pair") << 1 << QList<int>{1, 2} << false;
    // Selecting 2 brings in 1, and the lock does not keep either from being deleted.
    QTest::newRow("locked grouped pair") << 2 << QList<int>{1, 2} << true;
    QTest::newRow("animated picture playing on press") << 3 << QList<int>{3} << false;
    QTest::newRow("locked picture") << 0 << QList<int>{0} << true;
}

void TestCanvasClipboard::deleteThenUndoGivesTheSameLayersBack()
{
    QFETCH(int, clicked);
    QFETCH(QList<int>, deleted);
    QFETCH(bool, lockFirst);

    Canvas canvas;
    ImageLayer* picture = pictureLayer(QRectF(100, 100, 150, 100), Qt::red);
    picture->addRotation(15);
    auto* animated = new AnimatedLayer(QStringLiteral("anim_endless.gif"), QSize(), false, false);
    animated->setRect(QRectF(600, 300, 160, 120));
    canvas.load({picture, pictureLayer(QRectF(100, 400, 100, 100), Qt::green),
                 pictureLayer(QRectF(300, 400, 100, 100), Qt::yellow), animated});
    canvas.setSelectionMode(true);
    group(canvas, {1, 2});
    canvas.selectAt({clicked});
    if (lockFirst)
        canvas.lockingSelectedLayers(true);
    // Taken after locking: undoing the deletion must bring the layers back with the lock, though
    // locking itself is no step in the history.
    const QStringList before = LayerFields::ofList(canvas.layers());
    // A copy of the guarded pointers. They turn null when the layers are destroyed, which the loop
    // below uses to tell a deleted layer from one merely taken off the canvas.
    const QList<QPointer<ImageLayer>> doomed = canvas.selection();
    // Compared in the selection's own order, so a pair comes in list order even when its upper
    // member was the one picked.
    QCOMPARE(positions(canvas.layers(), doomed), deleted);

    QSignalSpy frame(&canvas, &PaintCanvas::layersSelected);
    QSignalSpy sizes(&canvas, &PaintCanvas::selectedLayersSizeChanged);
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.deleteSelectedLayers();
    for (const QPointer<ImageLayer>& layer : doomed)
        QVERIFY(layer.isNull());
    QCOMPARE(canvas.layers().size(), 4 - deleted.size());
    QCOMPARE(canvas.selectedLayersSize(), 0);
    QVERIFY(!sizes.isEmpty());
    // The last frame announced is empty, so whoever draws the selection frame takes it away.
    QCOMPARE(frame.last().at(0).toRectF(), QRectF(0, 0, 0, 0));
    QCOMPARE(history.count(), 1);

    // True steps back and false steps forward. The deleted objects are gone, so undo has to build
    // new ones from what the history recorded.
    canvas.historyAction(true);
    // Field by field, identity, locking, looping and groups included.
    QCOMPARE(LayerFields::ofList(canvas.layers()), before);
    canvas.historyAction(false);
    // Redo finds the layers to remove again, although undo has replaced the objects that were
    // deleted first.
    QCOMPARE(canvas.layers().size(), 4 - deleted.size());
}

void TestCanvasClipboard::deletingTheOnlyLayerLeavesAnEmptySpread()
{
    Canvas canvas;
    canvas.load({pictureLayer(QRectF(100, 100, 100, 100), Qt::red)});
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    canvas.deleteSelectedLayers();
    QVERIFY(canvas.layers().isEmpty());
    // The empty spread is a recorded state, so even the last layer can be brought back.
    QVERIFY(canvas.isHistoryBack());

    // With nothing selected there is nothing to delete and nothing to record.
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.deleteSelectedLayers();
    canvas.duplicateSelectedLayers();
    QCOMPARE(history.count(), 0);
}

void TestCanvasClipboard::savedPicturesNeverReplaceEarlierOnes()
{
    QTemporaryDir library;
    // The folder that saving uses below the gallery folder. The name has to match exactly, or the
    // earlier pictures would lie where no save could meet them.
    const QString folder = library.path() + QStringLiteral("/Сохраненное");
    QVERIFY(QDir().mkpath(folder));
    // Pictures saved before, under the names of this second and the next two: none may be replaced.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // A save names its file after the current second. Three names in advance cover a save that
    // starts up to two seconds after `now`, so a slow run still meets a taken name.
    for (int s = 0; s < 3; ++s) {
        const QString name = folder + QLatin1Char('/') + now.addSecs(s).toString("yyyy_MM_dd hh_mm_ss") + ".png";
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier picture");
        earlier << name;
    }

    Canvas canvas;
    ImageLayer* red = pictureLayer(QRectF(200, 100, 100, 50), Qt::red);
    canvas.load({red, pictureLayer(QRectF(600, 600, 40, 40), Qt::blue)});
    canvas.setGalleryDir(LocalUrl::fromPath(library.path()));
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    QVERIFY(canvas.saveSelectedLayersAsImage());
    // The second save usually falls into the same second as the first, so it must avoid that new
    // file as well as the earlier ones.
    QVERIFY(canvas.saveSelectedLayersAsImage());

    for (const QString& name : earlier) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier picture"));
    }
    QStringList saved = QDir(folder).entryList(QDir::Files);
    for (const QString& name : earlier)
        saved.removeAll(QFileInfo(name).fileName());
    // What remains after the earlier names are taken out is one file for each save. A save that
    // had overwritten the other would leave only one.
    QCOMPARE(saved.size(), 2);
    for (const QString& name : saved) {
        QVERIFY2(name.endsWith(".png"), qPrintable(name));
        // The layer's box (200, 100) … (300, 150), 101 x 51, grown by a pixel on every side, the
        // layer drawn in it.
        const QImage picture(folder + QLatin1Char('/') + name);
        // 101 + 2 = 103 wide and 51 + 2 = 53 high. The blue picture is not selected and does not
        // enlarge the result.
        QCOMPARE(picture.size(), QSize(103, 53));
        // The middle pixel, (51, 26), lies well inside the red layer. The corner checked next lies
        // in the added margin and must be fully transparent.
        QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
    }
    // Saving records nothing.
    QVERIFY(!canvas.isHistoryBack());
}

void TestCanvasClipboard::failedSaveIsReported_data()
{
    QTest::addColumn<bool>("selectSomething");
    QTest::addColumn<bool>("blockFolder");
    // The two ways to fail differ in what they say: an empty selection is refused silently, while
    // a folder that cannot be made also gives a warning.
    QTest::newRow("nothing selected") << false << false;
    QTest::newRow("folder cannot be made") << true << true;
}

void TestCanvasClipboard::failedSaveIsReported()
{
    QFETCH(bool, selectSomething);
    QFETCH(bool, blockFolder);
    QTemporaryDir library;
    if (blockFolder) {
        // A file where the folder should be.
        QFile blocker(library.path() + QStringLiteral("/Сохраненное"));
        // A folder cannot be created under a name that a file already has, so this makes the save
        // fail on any platform without changing access rights.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    Canvas canvas;
    canvas.load({pictureLayer(QRectF(200, 100, 100, 50), Qt::red)});
    canvas.setGalleryDir(LocalUrl::fromPath(library.path()));
    canvas.setSelectionMode(true);
    if (selectSomething) {
        canvas.selectAt({0});
        // Qt Test fails the test if an announced message never comes, so this also checks that the
        // warning is given. It has to be announced before the save.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot create a picture"));
    }
    QVERIFY(!canvas.saveSelectedLayersAsImage());
    // A failed save leaves nothing behind. With the folder blocked, the one entry is the blocking
    // file itself; with nothing selected, not even the folder has been made.
    QCOMPARE(QDir(library.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(),
             blockFolder ? 1 : 0);
}

int main(int argc, char** argv)
{
    // The application object has to exist before the first canvas or picture is created, and it
    // outlives them all because the tests run inside qExec.
    QApplication app(argc, argv);
    // QSettings and QStandardPaths derive their locations from this name, so it is set before any
    // test runs.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestCanvasClipboard test;
    // The result is the number of failed tests, so the process ends with 0 only when all have
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvasclipboard.moc"
