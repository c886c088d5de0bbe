// Undo and redo on a canvas without a window: a step rebuilds the layers from the history, field by
// field, and keeps what the user set that records no state (locking, looping, scroll offsets).

#include "animatedlayer.h"
#include "canvasdriver.h"
#include "layerfields.h"
#include "shapelayer.h"
#include "textlayer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace CanvasDriver;

namespace {

// The values no state records of its own, as one text per layer.
QString unrecorded(const ImageLayer* layer)
{
    QString text = QStringLiteral("locking=%1").arg(layer->locking());
    if (const auto* animated = qobject_cast<const AnimatedLayer*>(layer))
        text += QStringLiteral(" looped=%1").arg(animated->isLooped());
    if (const auto* text_ = qobject_cast<const TextLayer*>(layer))
        text += QStringLiteral(" contentY=%1").arg(text_->contentY());
    return text;
}

// Every field of every layer and its groups, without the values no state records.
QStringList recordedFields(const QList<QPointer<ImageLayer>>& layers)
{
    QStringList fields;
    for (const QString& field : LayerFields::ofList(layers)) {
        if (!field.startsWith(QLatin1String("locking=")) && !field.startsWith(QLatin1String("looped=")) &&
            !field.startsWith(QLatin1String("contentY=")))
            fields << field;
    }
    return fields;
}

} // namespace

class TestCanvasHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void stepRightAfterLoadingChangesNothing();
    void stepEmptiesTheSelection();
    void mixedEditsUndoneAndRedoneFieldByField();
    void strokeThatPaintedNothingRecordsNothing();
    void lockSetBeforeAnEditSurvivesItsUndo();
    void settingSurvivesStepsInEitherOrder_data();
    void settingSurvivesStepsInEitherOrder();

private:
    // What the history last saw of each layer, by the layer's own identity, which edits keep:
    // noted whenever the canvas records a state, before it deletes layers, when looping is toggled
    // and before every undo or redo step.
    void noteAll(Canvas& canvas)
    {
        for (const QPointer<ImageLayer>& layer : canvas.layers())
            m_seen.insert(layer->layerId(), unrecorded(layer));
    }
    void checkStep(Canvas& canvas, const QStringList& expected);

    QHash<quint64, QString> m_seen;
};

void TestCanvasHistory::initTestCase()
{
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
    QVERIFY(installGifs());
}

// A canvas that is destroyed deletes the animated pictures that only its layers and history used.
void TestCanvasHistory::init()
{
    QVERIFY(installGifs());
}

void TestCanvasHistory::stepRightAfterLoadingChangesNothing()
{
    Canvas canvas;
    canvas.load({pictureLayer(QRectF(100, 100, 100, 100), Qt::red)});
    const QList<QPointer<ImageLayer>> before = canvas.layers();
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    QSignalSpy frame(&canvas, &PaintCanvas::layersSelected);
    canvas.historyAction(true);
    canvas.historyAction(false);
    QCOMPARE(history.count(), 0);
    QCOMPARE(frame.count(), 0);
    QCOMPARE(canvas.layers(), before);
}

void TestCanvasHistory::stepEmptiesTheSelection()
{
    Canvas canvas;
    canvas.load(
        {pictureLayer(QRectF(100, 100, 100, 100), Qt::red), pictureLayer(QRectF(400, 100, 100, 100), Qt::blue)});
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    canvas.updateSelectedLayersRect(canvas.layers().at(0)->rect().translated(50, 0));
    canvas.endTransform();
    canvas.selectAt({0, 1});
    QCOMPARE(canvas.selectedLayersSize(), 2);

    QSignalSpy frame(&canvas, &PaintCanvas::layersSelected);
    QSignalSpy sizes(&canvas, &PaintCanvas::selectedLayersSizeChanged);
    canvas.historyAction(true);
    QCOMPARE(canvas.layers().at(0)->rect(), QRectF(100, 100, 100, 100));
    QCOMPARE(canvas.selectedLayersSize(), 0);
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(frame.last().at(0).toRectF(), QRectF(0, 0, 0, 0));
    canvas.historyAction(false);
    QCOMPARE(canvas.layers().at(0)->rect(), QRectF(150, 100, 100, 100));
}

void TestCanvasHistory::checkStep(Canvas& canvas, const QStringList& expected)
{
    QCOMPARE(recordedFields(canvas.layers()), expected);
    QCOMPARE(canvas.selectedLayersSize(), 0);
    for (const QPointer<ImageLayer>& layer : canvas.layers()) {
        QVERIFY(m_seen.contains(layer->layerId()));
        QCOMPARE(unrecorded(layer), m_seen.value(layer->layerId()));
        if (auto* animated = qobject_cast<AnimatedLayer*>(layer.data())) {
            QVERIFY(animated->hasMovie());
            QCOMPARE(animated->isPlaying(), animated->isLooped());
        }
    }
}

void TestCanvasHistory::mixedEditsUndoneAndRedoneFieldByField()
{
    m_seen.clear();
    Canvas canvas;
    auto* text = new TextLayer(QStringLiteral("<p>words</p>"), QSize(200, 80));
    text->image().fill(Qt::green);
    text->finish(false);
    text->setRect(QRectF(400, 300, 200, 80));
    auto* animated = new AnimatedLayer(QStringLiteral("anim_endless.gif"), QSize(), false, true);
    animated->setRect(QRectF(700, 320, 160, 120));
    canvas.load({pictureLayer(QRectF(100, 100, 120, 80), Qt::red), pictureLayer(QRectF(400, 120, 160, 100), Qt::blue),
                 animated, text,
                 new ShapeLayer(QStringLiteral("squad"), Qt::black, true, QRect(850, 100, 150, 100), kCanvasSize, 3)});
    canvas.setSelectionMode(true);
    noteAll(canvas);

    auto move = [&canvas](QList<int> indexes, QPointF offset) {
        canvas.selectAt(indexes);
        const QRectF frame =
            canvas.selection().size() == 1 ? canvas.selection().first()->rect() : canvas.selectionFrame();
        canvas.updateSelectedLayersRect(frame.translated(offset));
        canvas.endTransform();
    };
    auto rotate = [&canvas](int index, double angle) {
        canvas.selectAt({index});
        canvas.rotateSelectedLayersRect(angle, canvas.layers().at(index)->rect().center());
        canvas.endTransform();
    };
    auto resize = [&canvas](int index, double by) {
        canvas.selectAt({index});
        canvas.updateSelectedLayersRect(canvas.selectionFrame().adjusted(-by, -by, by, by));
        canvas.endTransform();
    };
    auto mirror = [&canvas](int index) {
        canvas.selectAt({index});
        canvas.mirrorSelectedLayers();
    };
    auto groupState = [&canvas](QList<int> indexes, int state) {
        canvas.selectAt(indexes);
        canvas.setLayerGroupState(state);
    };
    auto duplicate = [&canvas](int index) {
        canvas.selectAt({index});
        canvas.duplicateSelectedLayers();
    };
    auto lock = [&canvas](int index, bool locked) {
        canvas.selectAt({index});
        canvas.lockingSelectedLayers(locked);
    };
    auto toggleLoop = [this, &canvas](int index) {
        canvas.selectAt({index});
        canvas.turnAnimationLooped();
        m_seen.insert(canvas.layers().at(index)->layerId(), unrecorded(canvas.layers().at(index)));
    };
    auto remove = [this, &canvas](int index) {
        canvas.selectAt({index});
        noteAll(canvas);
        canvas.deleteSelectedLayers();
    };
    const int grouped = PaintCanvas::LayerGroupGrouped;
    const int ungrouped = PaintCanvas::LayerGroupUngrouped;

    // Each edit records one state. Before it, the user may lock, unlock or toggle looping, which
    // records nothing. The list: A, B, G (animated), T (text), S (shape).
    const QList<std::function<void()>> edits = {
        [&] { move({0}, QPointF(40, 30)); },
        [&] { rotate(1, 30); },
        [&] {
            // Undoing the mirror brings the picture back looping as set here.
            lock(0, true);
            toggleLoop(2);
            mirror(2);
        },
        [&] {
            groupState({1, 3}, grouped);
        },
        [&] { duplicate(2); }, // A, B, G, G', T, S
        [&] {
            qobject_cast<TextLayer*>(canvas.layers().at(4))->setContentY(12);
            move({1}, QPointF(30, 40)); // B and T, grouped
        },
        [&] {
            canvas.selectAt({1});
            canvas.copyLayers();
            remove(5); // A, B, G, G', T
        },
        [&] { canvas.pasteLayers(); }, // A, B, G, G', T, B2, T2
        [&] {
            lock(0, false);
            move({5}, QPointF(0, 250));
        },
        [&] { rotate(0, 45); },
        [&] { duplicate(0); }, // A, A', B, G, G', T, B2, T2
        [&] { canvas.mirrorSelectedLayers(); },
        [&] {
            toggleLoop(4);
            groupState({2}, ungrouped);
        },
        [&] { remove(3); }, // A, A', B, G', T, B2, T2
        [&] { move({4}, QPointF(-300, 100)); },
        [&] {
            lock(4, true);
            groupState({0, 1}, grouped);
        },
        [&] { canvas.pasteLayers(); }, // A, A', B, G', T, B2, T2, B3, T3
        [&] { resize(7, 20); },
        [&] {
            toggleLoop(3);
            remove(5); // A, A', B, G', T, B3, T3
        },
        [&] { duplicate(4); }, // the locked text: A, A', B, G', T, T', B3, T3
    };
    QCOMPARE(edits.size(), 20);

    QList<QStringList> recorded;
    for (int i = 0; i < edits.size(); ++i) {
        QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
        edits.at(i)();
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("edit %1").arg(i + 1)));
        QCOMPARE(history.count(), 1);
        noteAll(canvas);
        recorded << recordedFields(canvas.layers());
    }
    QCOMPARE(canvas.layers().size(), 8);

    // The history keeps 20 states: back to the state after the first edit. Between the steps the
    // user changes what records nothing; layers still on the canvas keep those changes.
    for (int i = edits.size() - 2; i >= 0; --i) {
        if (i == 14)
            lock(0, true);
        if (i == 8)
            toggleLoop(3);
        noteAll(canvas);
        canvas.historyAction(true);
        checkStep(canvas, recorded.at(i));
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("undone to edit %1").arg(i + 1)));
    }
    QVERIFY(!canvas.isHistoryBack());
    const QList<QPointer<ImageLayer>> first = canvas.layers();
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.historyAction(true);
    QCOMPARE(history.count(), 0);
    QCOMPARE(canvas.layers(), first);

    for (int i = 1; i < edits.size(); ++i) {
        if (i == 5)
            qobject_cast<TextLayer*>(canvas.layers().at(4))->setContentY(33);
        if (i == 12)
            lock(1, false);
        noteAll(canvas);
        canvas.historyAction(false);
        checkStep(canvas, recorded.at(i));
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("redone to edit %1").arg(i + 1)));
    }
    QVERIFY(!canvas.isHistoryForward());
    QVERIFY(canvas.isHistoryBack());
}

void TestCanvasHistory::strokeThatPaintedNothingRecordsNothing()
{
    InputCanvas canvas;
    canvas.load({});
    canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
    canvas.setActiveTool(QStringLiteral("brush"));
    canvas.setColor(QColor(Qt::red));

    // A press and release without a move leaves no paint with this brush.
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.click(QPoint(300, 300));
    QCOMPARE(history.count(), 0);
    QVERIFY(canvas.layers().isEmpty());
    QVERIFY(!canvas.isHistoryBack());

    canvas.drag(QPoint(300, 300), QPoint(600, 320));
    QCOMPARE(history.count(), 1);
    QCOMPARE(canvas.layers().size(), 1);
    QVERIFY(qAlpha(canvas.layers().first()->image().pixel(450, 310)) > 0);
}

// Locking records no state; a lock set before a move must still be there when the move is undone.
void TestCanvasHistory::lockSetBeforeAnEditSurvivesItsUndo()
{
    Canvas canvas;
    canvas.load({pictureLayer(QRectF(100, 100, 100, 100), Qt::red)});
    canvas.setSelectionMode(true);
    canvas.selectAt({0});
    canvas.lockingSelectedLayers(true);
    canvas.updateSelectedLayersRect(canvas.layers().at(0)->rect().translated(50, 0));
    canvas.endTransform();
    canvas.historyAction(true);
    QCOMPARE(canvas.layers().at(0)->rect(), QRectF(100, 100, 100, 100));
    QVERIFY(canvas.layers().at(0)->locking());
    canvas.historyAction(false);
    QCOMPARE(canvas.layers().at(0)->rect(), QRectF(150, 100, 100, 100));
    QVERIFY(canvas.layers().at(0)->locking());
}

void TestCanvasHistory::settingSurvivesStepsInEitherOrder_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("beforeEdit");
    for (const char* setting : {"locking", "looping", "scroll offset"}) {
        QTest::addRow("%s set before the move", setting) << QString::fromLatin1(setting) << true;
        QTest::addRow("%s set after the move", setting) << QString::fromLatin1(setting) << false;
    }
}

// What the user sets without recording a state belongs to the layer, not to one state of it: a
// setting made before a move or after it is still there after the move is undone and redone.
void TestCanvasHistory::settingSurvivesStepsInEitherOrder()
{
    QFETCH(QString, setting);
    QFETCH(bool, beforeEdit);
    ImageLayer* layer = nullptr;
    if (setting == "locking") {
        layer = pictureLayer(QRectF(100, 100, 100, 100), Qt::red);
    } else if (setting == "looping") {
        layer = new AnimatedLayer(QStringLiteral("anim_endless.gif"), QSize(), false, true);
        layer->setRect(QRectF(100, 100, 160, 120));
    } else {
        layer = new TextLayer(QStringLiteral("<p>words</p>"), QSize(200, 80));
        layer->image().fill(Qt::green);
        layer->finish(false);
        layer->setRect(QRectF(100, 100, 200, 80));
    }
    const QRectF start = layer->rect();
    Canvas canvas;
    canvas.load({layer, pictureLayer(QRectF(600, 100, 100, 100), Qt::blue)});
    canvas.setSelectionMode(true);
    const QString initial = unrecorded(canvas.layers().at(0));

    auto set = [&] {
        canvas.selectAt({0});
        if (setting == "locking")
            canvas.lockingSelectedLayers(true);
        else if (setting == "looping")
            canvas.turnAnimationLooped();
        else
            qobject_cast<TextLayer*>(canvas.layers().at(0).data())->setContentY(25);
    };
    if (beforeEdit)
        set();
    canvas.selectAt({0});
    canvas.updateSelectedLayersRect(start.translated(50, 0));
    canvas.endTransform();
    if (!beforeEdit)
        set();
    const QString userSet = unrecorded(canvas.layers().at(0));
    QVERIFY(userSet != initial);

    canvas.historyAction(true);
    QCOMPARE(canvas.layers().at(0)->rect(), start);
    QCOMPARE(unrecorded(canvas.layers().at(0)), userSet);
    canvas.historyAction(false);
    QCOMPARE(canvas.layers().at(0)->rect(), start.translated(50, 0));
    QCOMPARE(unrecorded(canvas.layers().at(0)), userSet);
    canvas.historyAction(true);
    QCOMPARE(unrecorded(canvas.layers().at(0)), userSet);
    if (auto* animated = qobject_cast<AnimatedLayer*>(canvas.layers().at(0).data()))
        QCOMPARE(animated->isPlaying(), animated->isLooped());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestCanvasHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvashistory.moc"
