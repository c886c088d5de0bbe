/*
 * Drives an undo history of canvas layers without a canvas and checks which states it keeps, which
 * layer copies those states share and what an undo or redo brings back. A test builds layers,
 * hands them to a Spread as their owner, edits them and records the list. Stepping the Spread
 * swaps its live layers for ones rebuilt from the neighbouring state, so a layer pointer taken
 * before a successful step is dead after it. A history starts out with one state already in it,
 * which is why tests that count or index states clear it before their first record.
 */
#include "actionhistory.h"
#include "layerfields.h"
#include "mediafileclaim.h"
#include "pathsingleton.h"

#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Builds a picture that differs from pixel to pixel and from seed to seed, so a mixed-up or
// shifted picture shows in a comparison. With seed 5 the pixel at (10, 3) has red 75, green 20,
// blue 5 and alpha 245 before premultiplying. Alpha runs from 255 down to 192 and starts over
// every 64 columns, so no pixel is fully clear. The format is premultiplied and setPixel() stores
// the value as given, hence the qPremultiply().
QImage gradient(QSize size, int seed)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y,
                             qPremultiply(qRgba((x * 7 + seed) % 256, (y * 5 + seed) % 256, seed % 256, 255 - x % 64)));
    }
    return picture;
}

// Turns a newly made layer into one with a picture and a place on the canvas. The rectangle is set
// before the relative geometry is saved, so that what is saved belongs to the new rectangle. The
// same pointer comes back with its own type, so the call can be nested in Spread::add() and still
// yield a ShapeLayer or VideoLayer. Ownership stays with the caller.
template <class Layer>
Layer* withPicture(Layer* layer, const QImage& picture, const QRectF& rect)
{
    layer->image() = picture;
    layer->setRect(rect);
    layer->saveRelativeGeometry();
    layer->finish(false);
    return layer;
}

// The canvas's side, as far as the history sees it: a list of live layers that it owns, rebuilt from
// the history on undo and redo.
struct Spread
{
    // QPointers turn null when their layer is deleted elsewhere, so clear() cannot delete a layer
    // twice.
    QList<QPointer<ImageLayer>> layers;

    Spread() = default;
    // A copy would hold the same layers, and both destructors would delete them.
    Spread(const Spread&) = delete;
    Spread& operator=(const Spread&) = delete;
    ~Spread() { clear(); }

    // Takes ownership and returns the pointer with its own type, so a test can go on calling what
    // only the derived class has.
    template <class Layer>
    Layer* add(Layer* layer)
    {
        layers.append(layer);
        return layer;
    }
    // The entry is taken out before the delete: afterwards its QPointer would be null, would no
    // longer match the pointer searched for and would stay in the list as an empty entry.
    void remove(ImageLayer* layer)
    {
        layers.removeAll(layer);
        delete layer;
    }
    // Deleting a null pointer does nothing, so entries whose layer is already gone need no check.
    void clear()
    {
        for (const QPointer<ImageLayer>& layer : qAsConst(layers))
            delete layer.data();
        layers.clear();
    }
    // Undoes when `back` is true and redoes otherwise. The current layers go into the call while
    // they are still alive, since settings that no state records have to be carried over from
    // them; only then are they deleted and replaced. When the history has no state in that
    // direction, the spread keeps its layers and the result is false.
    bool step(ActionHistory& history, bool back)
    {
        QList<QPointer<ImageLayer>> rebuilt;
        if (!history.stepAndRebuild(back, layers, rebuilt))
            return false;
        clear();
        layers = rebuilt;
        return true;
    }
    // The pointer is good until the next successful step(), which deletes the layer behind it. The
    // index must lie inside the list.
    ImageLayer* at(int i) const { return layers.at(i); }
};

// A layer whose picture has not arrived yet, like a link still loading.
class UnreadyLayer : public ImageLayer
{
public:
    UnreadyLayer() : ImageLayer(QSize(10, 10), nullptr) {}
    bool isReady() const override { return false; }
};

// Needs two passes: the list has to be complete before it is handed out, since each member
// receives the whole group, itself included. Every call adds one more grouping on top of those a
// layer already has. The uuids are renewed because grouping counts as an edit of each member.
void group(const QList<ImageLayer*>& members)
{
    QList<QPointer<ImageLayer>> list;
    for (ImageLayer* member : members)
        list.append(member);
    for (ImageLayer* member : members) {
        member->addGroup(list);
        member->renewUuid();
    }
}

// Shifts the rectangle in place and renews the uuid by hand, as changing the rectangle through its
// reference cannot do that. It also works on a layer with an empty QRectF(): after three moves by
// (1, 0) its top left corner is (3, 0).
void moveBy(ImageLayer* layer, double dx, double dy)
{
    layer->rect().translate(dx, dy);
    layer->renewUuid();
}

// The result is put in front of a file name and given to QFile as it stands, so it has to be a
// plain path.
QString videoFolder()
{
    return PathSingleton::instance()->getTmpVideoDirUrl().toString();
}

// Counts entries instead of asking whether there is one, so a second registration of the same file
// shows up as 2.
int registered(const QString& name)
{
    return PathSingleton::instance()->usedMediaFiles().count(name);
}

// A setting that records no state of its own, on a layer of a kind that has it.
struct UnrecordedCase
{
    const char* name;
    // Makes a new layer on each call, which the caller then owns.
    std::function<ImageLayer*()> make;
    // Must lead to another value() than a layer fresh from make() has, or the tests could not tell
    // a kept setting from a default one.
    std::function<void(ImageLayer*)> change;
    // Gives the setting as text, so that one comparison serves flags and numbers alike.
    std::function<QString(const ImageLayer*)> value;
};

// Each call builds the list anew in the same order, so an index taken in a _data function names
// the same case in the test itself. The casts inside `change` and `value` rely on the layer being
// of the kind that `make` of the same entry creates. The animated layer is made looping, which is
// why its change is to turn looping off.
QList<UnrecordedCase> unrecordedCases()
{
    return {
        {"locking",
         [] { return withPicture(new ImageLayer(QSize(8, 8)), gradient(QSize(8, 8), 1), QRectF(0, 0, 8, 8)); },
         [](ImageLayer* layer) { layer->setLocking(true); },
         [](const ImageLayer* layer) { return QString::number(layer->locking()); }},
        {"looping",
         [] {
             return withPicture(new AnimatedLayer("loop.gif", QSize(8, 8), false, true), gradient(QSize(8, 8), 2),
                                QRectF(0, 0, 8, 8));
         },
         [](ImageLayer* layer) { qobject_cast<AnimatedLayer*>(layer)->setLooped(false); },
         [](const ImageLayer* layer) {
             return QString::number(qobject_cast<const AnimatedLayer*>(layer)->isLooped());
         }},
        {"scroll offset",
         [] {
             return withPicture(new TextLayer("<p>t</p>", QSize(8, 8)), gradient(QSize(8, 8), 3), QRectF(0, 0, 8, 8));
         },
         [](ImageLayer* layer) { qobject_cast<TextLayer*>(layer)->setContentY(37.5); },
         [](const ImageLayer* layer) { return QString::number(qobject_cast<const TextLayer*>(layer)->contentY()); }},
    };
}

} // namespace

// The tests keep their history and layers in local variables and so do not depend on each other's
// order. What they share is the PathSingleton with its temporary folder and its list of media
// files in use.
class TestActionHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tenEditsUndoAndRedoFieldByField();
    void unchangedLayersShareSnapshots();
    void nextRecordAfterUndoSharesSnapshotsAgain();
    void groupsSurviveUndo();
    void unreadyLayersAreLeftOut();
    void openDrawingLayerComesBackCroppedAndFinished();

    void keepsTwentyStates();
    void recordAfterUndoDropsRedoTail();
    void stepBeyondEitherEndFailsQuietly_data();
    void stepBeyondEitherEndFailsQuietly();
    void clearedHistoryStartsAnew();

    void mirroringIsAnEditOfItsOwn();
    void unrecordedValueStaysOnLayerStillOnCanvas_data();
    void unrecordedValueStaysOnLayerStillOnCanvas();
    void unrecordedValueComesBackWithRestoredLayer_data();
    void unrecordedValueComesBackWithRestoredLayer();

    void snapshotsNeverRegisterTheirMedia();
};

// Qt Test runs this first and skips the tests if it fails, so a missing temporary folder is
// reported once and not as a string of odd failures.
void TestActionHistory::initTestCase()
{
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
}

// Records a spread of five kinds of layers before any edit and after each of ten, noting the
// fields of all layers each time. expected.at(n) therefore describes the spread after n edits, and
// walking down to state 0 and up again has to meet the same descriptions. Fields are compared
// because the rebuilt layers are other objects than the recorded ones.
void TestActionHistory::tenEditsUndoAndRedoFieldByField()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* picture =
        spread.add(withPicture(new ImageLayer(QSize(60, 40)), gradient(QSize(60, 40), 10), QRectF(10, 20, 60, 40)));
    auto* shape = spread.add(
        withPicture(new ShapeLayer("ellipse", QColor(Qt::red), true, QRect(100, 100, 80, 50), QPolygonF(), 2),
                    gradient(QSize(80, 50), 20), QRectF(100, 100, 80, 50)));
    ImageLayer* text = spread.add(
        withPicture(new TextLayer("<b>Hi</b>", QSize(30, 20)), gradient(QSize(30, 20), 30), QRectF(5, 5, 30, 20)));
    ImageLayer* video =
        spread.add(withPicture(new VideoLayer("movie.mp4", QSize(32, 18), gradient(QSize(32, 18), 40), false),
                               gradient(QSize(32, 18), 40), QRectF(200, 10, 64, 36)));
    ImageLayer* animated = spread.add(withPicture(new AnimatedLayer("moving.gif", QSize(16, 16), false, false),
                                                  gradient(QSize(16, 16), 50), QRectF(300, 300, 16, 16)));
    qobject_cast<TextLayer*>(text)->setContentY(12);

    // Drops the state a new history begins with, so that state 0 is the one recorded next.
    history.clear();
    history.record(spread.layers);
    QList<QStringList> expected{LayerFields::ofList(spread.layers)};

    // The lambdas use the layer pointers from above, which is fine only because all edits run
    // before the first step. `text` is deleted by the seventh edit, so no later one may touch it.
    // Edits that write straight into a rectangle, picture or rotation renew the uuid themselves;
    // toggleMirrored() is called without that.
    const QList<std::function<void()>> edits = {
        [&] { moveBy(picture, 15, -5); },
        [&] {
            shape->addRotation(20);
            shape->renewUuid();
        },
        [&] { text->toggleMirrored(); },
        [&] {
            QPainter painter(&picture->image());
            painter.fillRect(QRect(3, 3, 10, 4), Qt::black);
            painter.end();
            picture->renewUuid();
        },
        [&] {
            spread.add(withPicture(new ImageLayer(QSize(20, 20)), gradient(QSize(20, 20), 60), QRectF(50, 60, 40, 40)));
        },
        [&] {
            group({picture, shape});
        },
        [&] { spread.remove(text); },
        // A change of order alone keeps every uuid.
        [&] { spread.layers.move(spread.layers.indexOf(animated), 0); },
        [&] {
            shape->freeze();
            shape->renewUuid();
        },
        [&] {
            video->setRect(QRectF(190, 5, 128, 72));
            video->renewUuid();
        },
    };
    for (const std::function<void()>& edit : edits) {
        edit();
        history.record(spread.layers);
        expected.append(LayerFields::ofList(spread.layers));
    }
    // One state from before the edits and one for each of the ten.
    QCOMPARE(history.stateCount(), 11);

    // The history stands at state 10 after the last record, so the first undo arrives at state 9.
    for (int state = 9; state >= 0; --state) {
        QVERIFY(spread.step(history, true));
        QCOMPARE(LayerFields::ofList(spread.layers), expected.at(state));
    }
    // The refused step leaves the spread at state 0, from where the redo loop starts.
    QVERIFY(!spread.step(history, true));
    for (int state = 1; state <= 10; ++state) {
        QVERIFY(spread.step(history, false));
        QCOMPARE(LayerFields::ofList(spread.layers), expected.at(state));
    }
    QVERIFY(!spread.step(history, false));
}

// Shows that a state costs new copies only for the layers that changed. The comparisons are of
// pointers: equal content in a second copy would not be enough.
void TestActionHistory::unchangedLayersShareSnapshots()
{
    ActionHistory history;
    Spread spread;
    for (int i = 0; i < 4; ++i)
        spread.add(withPicture(new ImageLayer(QSize(20, 20)), gradient(QSize(20, 20), i), QRectF(i * 30, 0, 20, 20)));
    history.clear();
    history.record(spread.layers);
    // Recording an unchanged spread still adds a state, but one made up entirely of the snapshots
    // of the state before.
    history.record(spread.layers);
    // Layer 2 starts at x = 2 * 30 = 60, so this move takes it to (65, 5).
    moveBy(spread.at(2), 5, 5);
    history.record(spread.layers);

    const QList<ActionHistory::Snapshot> first = history.snapshots(0);
    const QList<ActionHistory::Snapshot> same = history.snapshots(1);
    const QList<ActionHistory::Snapshot> moved = history.snapshots(2);
    QCOMPARE(same, first);
    for (int i : {0, 1, 3})
        QCOMPARE(moved.at(i).data(), first.at(i).data());
    QVERIFY(moved.at(2) != first.at(2));
    QCOMPARE(moved.at(2)->rect(), QRectF(65, 5, 20, 20));
    // A snapshot is a copy, not the live layer.
    for (const ActionHistory::Snapshot& snapshot : moved)
        QVERIFY(!spread.layers.contains(snapshot.data()));

    // step() hands out the history's own snapshots.
    QList<QPointer<ImageLayer>> out;
    // Goes from state 2 to state 1. The result is received in a plain list and not in a Spread,
    // because a Spread would delete snapshots that belong to the history.
    QVERIFY(history.step(true, out));
    QCOMPARE(out.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(out.at(i).data(), same.at(i).data());
}

// After an undo the live layers are new objects, yet they must still be matched with the snapshots
// they were built from. Otherwise the first edit after each undo would copy every layer again.
void TestActionHistory::nextRecordAfterUndoSharesSnapshotsAgain()
{
    ActionHistory history;
    Spread spread;
    for (int i = 0; i < 3; ++i)
        spread.add(withPicture(new ImageLayer(QSize(20, 20)), gradient(QSize(20, 20), i), QRectF(i * 30, 0, 20, 20)));
    history.clear();
    history.record(spread.layers);
    moveBy(spread.at(0), 1, 1);
    history.record(spread.layers);

    QVERIFY(spread.step(history, true));
    // The rebuilt layers are the snapshots' content: a new edit copies only what it changes.
    moveBy(spread.at(1), 0, 9);
    // This replaces the undone state 1, so the count stays at 2. Layer 0 is shared with state 0 as
    // well, since its earlier move has been undone.
    history.record(spread.layers);
    QCOMPARE(history.stateCount(), 2);
    QCOMPARE(history.snapshots(1).at(0).data(), history.snapshots(0).at(0).data());
    QCOMPARE(history.snapshots(1).at(2).data(), history.snapshots(0).at(2).data());
    QVERIFY(history.snapshots(1).at(1) != history.snapshots(0).at(1));
}

// Groups refer to other layers, and after an undo these are different objects, so the links have
// to be rebuilt among the new layers. The test also puts a layer outside the groups between the
// members, so that positions in the group and in the spread do not coincide.
void TestActionHistory::groupsSurviveUndo()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* a =
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF(0, 0, 10, 10)));
    ImageLayer* loner =
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 2), QRectF(20, 0, 10, 10)));
    ImageLayer* b =
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 3), QRectF(40, 0, 10, 10)));
    ImageLayer* c =
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 4), QRectF(60, 0, 10, 10)));
    group({a, b});
    // Grouping the pair with a third layer stacks a second grouping.
    group({a, b, c});
    history.clear();
    history.record(spread.layers);
    const QStringList grouped = LayerFields::ofList(spread.layers);

    // The order changes, so the positions the state keeps are not the ones a later state has.
    spread.layers.move(3, 0);
    history.record(spread.layers);
    // State 0 has the order a, loner, b, c and state 1 the order c, a, loner, b. State 2 keeps
    // only c and loner, so going back has to recreate two group members from the history.
    spread.remove(a);
    spread.remove(b);
    history.record(spread.layers);
    QCOMPARE(spread.layers.size(), 2);
    Q_UNUSED(loner);

    QVERIFY(spread.step(history, true));
    QVERIFY(spread.step(history, true));
    QCOMPARE(LayerFields::ofList(spread.layers), grouped);
    // The first pointers are dead by now, so the layers are fetched by their place in state 0: a
    // at 0, b at 2 and c at 3.
    ImageLayer* backA = spread.at(0);
    ImageLayer* backB = spread.at(2);
    ImageLayer* backC = spread.at(3);
    QCOMPARE(backA->groups().size(), 2);
    QVERIFY(backA->groupMembers().contains(backB));
    QVERIFY(backA->groupMembers().contains(backC));
    QVERIFY(spread.at(1)->groupMembers().isEmpty());

    // Ungrouping once after the undo gives back the pair, as it would have before.
    for (ImageLayer* layer : {backA, backB, backC})
        layer->removeLastGroup();
    // Removing the last grouping takes away {a, b, c} and uncovers {a, b}. groupMembers() leaves
    // out the layer it is asked of, so a names only b, while c has no group left.
    QCOMPARE(backA->groupMembers(), ImageLayer::GroupEntry{backB});
    QVERIFY(backC->groupMembers().isEmpty());
}

// A layer that is not ready gets no snapshot, and the groups in the state must not point to it
// either.
void TestActionHistory::unreadyLayersAreLeftOut()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* loading = spread.add(new UnreadyLayer);
    ImageLayer* a =
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF(0, 0, 10, 10)));
    ImageLayer* b =
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 2), QRectF(20, 0, 10, 10)));
    group({loading, a, b});
    history.clear();
    history.record(spread.layers);

    // The spread holds loading, a, b at 0, 1, 2, but the state holds a at 0 and b at 1. Links
    // count in the state's positions: a points to 1 and b to 0. Using the spread's positions would
    // make a point to 2, past the end.
    const QList<ActionHistory::Snapshot> snapshots = history.snapshots(0);
    QCOMPARE(snapshots.size(), 2);
    QCOMPARE(snapshots.at(0)->uuid(), a->uuid());
    QCOMPARE(snapshots.at(1)->uuid(), b->uuid());
    // Positions name the ready layers only.
    const QList<LayerCloner::GroupLinks> links{LayerCloner::GroupLinks{QList<int>{1}},
                                               LayerCloner::GroupLinks{QList<int>{0}}};
    QCOMPARE(history.links(0), links);

    // Provides a second state, so that there is something to undo.
    moveBy(a, 1, 0);
    history.record(spread.layers);
    QVERIFY(spread.step(history, true));
    // The rebuilt spread consists of the state's layers alone, so the loading layer is gone from
    // it and from the groups.
    QCOMPARE(spread.layers.size(), 2);
    QCOMPARE(spread.at(0)->groupMembers(), ImageLayer::GroupEntry{spread.at(1)});
    QCOMPARE(spread.at(1)->groupMembers(), ImageLayer::GroupEntry{spread.at(0)});
}

// A drawing may be recorded while it is still open. Its snapshot stays unfinished; finishing and
// cropping show only in the layer that an undo builds from it.
void TestActionHistory::openDrawingLayerComesBackCroppedAndFinished()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* drawing = spread.add(new ImageLayer(QSize(400, 300), nullptr));
    QPainter painter(&drawing->image());
    painter.fillRect(QRect(150, 100, 40, 30), Qt::blue);
    // Ends the painting before the layer's picture is recorded and copied.
    painter.end();
    QVERIFY(!drawing->isFinished());
    history.clear();
    history.record(spread.layers);
    QVERIFY(!history.snapshots(0).at(0)->isFinished());

    spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF(0, 0, 10, 10)));
    history.record(spread.layers);

    // Makes the expected result by finishing a copy of the drawing by hand. This has to happen
    // before the step, which deletes `drawing`.
    std::unique_ptr<ImageLayer> cropped(drawing->makeCopy(ImageLayer::CopyPurpose::Live, QSize()));
    cropped->finish(true);
    QVERIFY(spread.step(history, true));
    QCOMPARE(spread.layers.size(), 1);
    QVERIFY(spread.at(0)->isFinished());
    QCOMPARE(spread.at(0)->rect(), cropped->rect());
    QCOMPARE(spread.at(0)->image(), cropped->image());
}

// Records more states than the history holds and checks that the oldest ones give way.
void TestActionHistory::keepsTwentyStates()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* layer = spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF()));
    history.clear();
    QList<QUuid> recorded;
    for (int i = 0; i < 25; ++i) {
        moveBy(layer, 1, 0);
        history.record(spread.layers);
        recorded.append(layer->uuid());
    }
    QCOMPARE(history.stateCount(), ActionHistory::maxStates());
    // Of 25 records the last 20 remain, so the first five, 0 to 4, are dropped and state 0 is
    // record 5. This index and the 19 below are written for a limit of 20 and have to change along
    // with it.
    QCOMPARE(history.snapshots(0).at(0)->uuid(), recorded.at(5));

    int undos = 0;
    QList<QPointer<ImageLayer>> out;
    while (history.canUndo()) {
        // Empties the list so that after the loop it can only hold what the last step put there.
        out.clear();
        QVERIFY(history.step(true, out));
        ++undos;
    }
    // Twenty states have 19 steps between them.
    QCOMPARE(undos, 19);
    QCOMPARE(out.at(0)->uuid(), recorded.at(5));
}

// The five records put the layer at x = 1 to 5, and two undos return to the third of them, state
// 2. The next record then becomes state 3 and the two undone states are lost.
void TestActionHistory::recordAfterUndoDropsRedoTail()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* layer = spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF()));
    history.clear();
    for (int i = 0; i < 5; ++i) {
        moveBy(layer, 1, 0);
        history.record(spread.layers);
    }
    const QUuid third = history.snapshots(2).at(0)->uuid();
    QVERIFY(spread.step(history, true));
    QVERIFY(spread.step(history, true));
    QVERIFY(history.canRedo());

    moveBy(spread.at(0), 0, 7);
    history.record(spread.layers);
    QCOMPARE(history.stateCount(), 4);
    QCOMPARE(history.index(), 3);
    QVERIFY(!history.canRedo());
    QCOMPARE(history.snapshots(2).at(0)->uuid(), third);
    // The new edit builds on the undone position: (3, 0) moved by (0, 7).
    QCOMPARE(history.snapshots(3).at(0)->rect().topLeft(), QPointF(3, 7));
}

void TestActionHistory::stepBeyondEitherEndFailsQuietly_data()
{
    QTest::addColumn<bool>("back");
    QTest::newRow("undo at the first state") << true;
    QTest::newRow("redo at the last state") << false;
}

// A single state is both the first and the last one, so the same setup serves both directions.
void TestActionHistory::stepBeyondEitherEndFailsQuietly()
{
    QFETCH(bool, back);
    ActionHistory history;
    Spread spread;
    spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF()));
    history.clear();
    history.record(spread.layers);
    // Created after the recording, so any signal it counts comes from the refused step.
    QSignalSpy changed(&history, &ActionHistory::historyChanged);

    const QList<QPointer<ImageLayer>> before = spread.layers;
    QVERIFY(!spread.step(history, back));
    QCOMPARE(history.index(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(spread.layers, before);
}

// Compares a new history, which has one state, with a cleared one, which has none. In a cleared
// history neither direction can be stepped, and the next record becomes state 0.
void TestActionHistory::clearedHistoryStartsAnew()
{
    ActionHistory history;
    QCOMPARE(history.stateCount(), 1);
    QVERIFY(!history.canUndo());
    Spread spread;
    spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF()));

    QSignalSpy changed(&history, &ActionHistory::historyChanged);
    history.record(spread.layers);
    history.record(spread.layers);
    QList<QPointer<ImageLayer>> out;
    QVERIFY(history.step(true, out));
    history.clear();
    // Two records, one step and one clear, each announced once.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(history.stateCount(), 0);
    QVERIFY(!history.canUndo());
    QVERIFY(!history.canRedo());
    QVERIFY(!history.step(true, out));
    QVERIFY(!history.step(false, out));

    history.record(spread.layers);
    QCOMPARE(history.stateCount(), 1);
    QCOMPARE(history.index(), 0);
    QVERIFY(!history.canUndo());
    QVERIFY(!history.canRedo());
}

// The test does not renew the uuid here, so toggleMirrored() alone must make the history take a
// new snapshot. If the second state reused the first one's, the redo would bring back an
// unmirrored layer.
void TestActionHistory::mirroringIsAnEditOfItsOwn()
{
    ActionHistory history;
    Spread spread;
    ImageLayer* layer = spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 1), QRectF()));
    history.clear();
    history.record(spread.layers);
    layer->toggleMirrored();
    history.record(spread.layers);

    QVERIFY(spread.step(history, true));
    QVERIFY(!spread.at(0)->isMirrored());
    QVERIFY(spread.step(history, false));
    QVERIFY(spread.at(0)->isMirrored());
}

void TestActionHistory::unrecordedValueStaysOnLayerStillOnCanvas_data()
{
    // The rows carry an index into unrecordedCases(), because a struct of functions would first
    // have to be made known to Qt's meta type system.
    QTest::addColumn<int>("caseIndex");
    const QList<UnrecordedCase> cases = unrecordedCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i;
}

// The setting is changed after both records, so neither state was recorded with it. It can survive
// a step only by being carried from the live layer to the one that replaces it, and `layer` itself
// is dead after the first step.
void TestActionHistory::unrecordedValueStaysOnLayerStillOnCanvas()
{
    QFETCH(int, caseIndex);
    const UnrecordedCase unrecorded = unrecordedCases().at(caseIndex);
    ActionHistory history;
    Spread spread;
    ImageLayer* layer = spread.add(unrecorded.make());
    const QString initial = unrecorded.value(layer);
    ImageLayer* other = spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 9), QRectF()));
    history.clear();
    history.record(spread.layers);
    moveBy(other, 3, 3);
    history.record(spread.layers);

    unrecorded.change(layer);
    const QString changed = unrecorded.value(layer);
    QVERIFY(changed != initial);
    // Undo moves the other layer back and leaves this one as the user set it, also on a second step.
    QVERIFY(spread.step(history, true));
    QCOMPARE(unrecorded.value(spread.at(0)), changed);
    // The step did undo something: the other layer is back from (3, 3).
    QCOMPARE(spread.at(1)->rect().topLeft(), QPointF(0, 0));
    QVERIFY(spread.step(history, false));
    QCOMPARE(unrecorded.value(spread.at(0)), changed);
    QVERIFY(spread.step(history, true));
    QCOMPARE(unrecorded.value(spread.at(0)), changed);
}

void TestActionHistory::unrecordedValueComesBackWithRestoredLayer_data()
{
    QTest::addColumn<int>("caseIndex");
    QTest::addColumn<QString>("when");
    const QList<UnrecordedCase> cases = unrecordedCases();
    for (int i = 0; i < cases.size(); ++i) {
        // Three settings at three moments give nine rows, named like "looping, noted before
        // deleting".
        for (const char* when : {"set before recording", "seen by a later record", "noted before deleting"})
            QTest::newRow(QByteArray(cases.at(i).name) + ", " + when) << i << QString::fromLatin1(when);
    }
}

// Here the layer is deleted before the undo, so the value cannot come from a live layer and the
// history must have learned it earlier. It can do so when the layer is first recorded, when a
// later state is recorded, or through keepUnrecordedValues(), which the test calls without
// recording a state.
void TestActionHistory::unrecordedValueComesBackWithRestoredLayer()
{
    QFETCH(int, caseIndex);
    QFETCH(QString, when);
    const UnrecordedCase unrecorded = unrecordedCases().at(caseIndex);
    ActionHistory history;
    Spread spread;
    ImageLayer* layer = spread.add(unrecorded.make());
    history.clear();
    if (when == "set before recording") {
        unrecorded.change(layer);
        history.record(spread.layers);
    } else {
        history.record(spread.layers);
        unrecorded.change(layer);
    }
    const QString changed = unrecorded.value(layer);
    if (when == "seen by a later record") {
        // Another layer is added so that this state differs from the first in something recorded;
        // the changed setting is merely there to be seen.
        spread.add(withPicture(new ImageLayer(QSize(10, 10)), gradient(QSize(10, 10), 9), QRectF()));
        history.record(spread.layers);
    } else if (when == "noted before deleting") {
        history.keepUnrecordedValues(spread.layers);
    }
    spread.remove(layer);
    history.record(spread.layers);

    QVERIFY(spread.step(history, true));
    // The original is deleted, so a second layer from the same maker tells which type to expect.
    const std::unique_ptr<ImageLayer> sameKind(unrecorded.make());
    QCOMPARE(spread.at(0)->type(), sameKind->type());
    QCOMPARE(unrecorded.value(spread.at(0)), changed);
}

// Follows one video file through its two kinds of users. Live layers appear in the list of used
// media files, while snapshots only hold a claim on the file. The file may be deleted once neither
// is left.
void TestActionHistory::snapshotsNeverRegisterTheirMedia()
{
    const QString name = QStringLiteral("history_clip.mp4");
    QFile file(videoFolder() + "/" + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content does not matter, but the file has to exist for its later deletion to be seen.
    file.write("video");
    file.close();

    {
        ActionHistory history;
        Spread spread;
        ImageLayer* video = spread.add(
            withPicture(new VideoLayer(name, QSize(16, 9), QImage(), false), gradient(QSize(16, 9), 1), QRectF()));
        QCOMPARE(registered(name), 1);
        history.clear();
        history.record(spread.layers);
        QCOMPARE(registered(name), 1);
        // The snapshot keeps the file by a claim of its own, counted apart from the registered
        // entries.
        QCOMPARE(MediaFileClaim::historyClaims(name), 1);

        moveBy(video, 5, 0);
        history.record(spread.layers);
        // The rebuilt layer is live and registers; the one it replaces gives its entry back.
        QVERIFY(spread.step(history, true));
        QCOMPARE(registered(name), 1);

        // The last live layer goes, and the record that follows drops the undone state. The video
        // is now held only by state 0.
        spread.clear();
        history.record(spread.layers);
        QCOMPARE(registered(name), 0);
        // The history still needs the file for an undo.
        QVERIFY(QFile::exists(file.fileName()));
        // Dropping the states releases the last claim, and that deletes the file.
        history.clear();
        QVERIFY(!QFile::exists(file.fileName()));
    }
}

QTEST_MAIN(TestActionHistory)
#include "tst_actionhistory.moc"
