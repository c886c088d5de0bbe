#pragma once

#include "imagelayer.h"
#include "layercloner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

// The undo and redo states of the spread on the canvas. A state is a list of snapshots, one per ready
// layer of the canvas when it was recorded, bottom first, and the layers' groupings as positions in
// that list. A snapshot is a private copy of a layer; a layer whose uuid equals that of a snapshot in
// the current state shares that snapshot instead of being copied again, so a state costs memory only
// for what changed. At most maxStates() states are kept.
//
// Snapshots carry their layer's uuid, layer id and mirroring (a mirror is an edit with a uuid of its
// own). What records no state of its own (UnrecordedValues) is kept apart, by layer id, as the
// history last saw it. An undo or redo step made with stepAndRebuild() therefore never loses what the
// user set, whether it was set before or after the edits the step goes over: a layer still on the
// canvas keeps its current locking, looping and content offset, and a layer the step brings back gets
// them as they were when the history last saw it.
class ActionHistory : public QObject
{
    Q_OBJECT

public:
    using Snapshot = QSharedPointer<ImageLayer>;

    // One empty state, which is current.
    explicit ActionHistory(QObject* parent = nullptr);
    ~ActionHistory() override;

    static constexpr int maxStates() { return 20; }

    // Appends a state made from the ready layers of `layers` and makes it current; the states ahead
    // of the one that was current are dropped first, and the oldest beyond the limit after.
    void record(const QList<QPointer<ImageLayer>>& layers);

    // Moves one state back (undo) or forward (redo). On success appends the snapshots of the state
    // arrived at to `out`, bottom first; they stay owned by the history and carry no groups (see
    // links()). False, without a signal, when there is no state in that direction.
    bool step(bool back, QList<QPointer<ImageLayer>>& out);

    // The canvas's undo or redo step: notes the unrecorded values of `current` (the canvas's layers
    // before the step), steps, and appends to `rebuilt` new live layers made from the snapshots of
    // the state arrived at, grouped as that state says. The new layers belong to the caller; each
    // keeps its snapshot's uuid (so the next record shares the snapshots again), layer id and
    // mirroring, and has the unrecorded values last noted for its layer id. An open drawing layer's
    // snapshot is rebuilt cropped and finished. False when there is no state in that direction;
    // nothing is built then.
    bool stepAndRebuild(bool back, const QList<QPointer<ImageLayer>>& current, QList<QPointer<ImageLayer>>& rebuilt);

    // Notes the unrecorded values of the given live layers by their layer ids. record() and
    // stepAndRebuild() do it themselves; a caller that changes such a value or is about to delete
    // layers calls it too, so an undo brings them back as they were.
    void keepUnrecordedValues(const QList<QPointer<ImageLayer>>& layers);

    // Removes every state; the next record() starts anew.
    void clear();

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_states.size() - 1; }

    int index() const { return m_index; }
    int stateCount() const { return m_states.size(); }
    // The snapshots of state i, bottom first, and the group links of each (empty outside the list).
    QList<Snapshot> snapshots(int state) const;
    QList<LayerCloner::GroupLinks> links(int state) const;

    // See LayerCloner::groupLinks.
    static LayerCloner::GroupLinks groupLinks(const ImageLayer* layer, const QList<QPointer<ImageLayer>>& list)
    {
        return LayerCloner::groupLinks(layer, list);
    }

signals:
    // On every record, successful step and clear.
    void historyChanged();

private:
    struct State
    {
        QList<Snapshot> snapshots;
        // links[i]: the group stack of snapshots[i] as positions in `snapshots`. Kept with the state,
        // not on the snapshots, because a snapshot is shared by states whose lists differ.
        QList<LayerCloner::GroupLinks> links;
    };

    Snapshot makeSnapshot(const ImageLayer& layer) const;
    bool isValidIndex(int index) const { return index >= 0 && index < m_states.size(); }

    QList<State> m_states;
    int m_index = 0;
    // The unrecorded values last noted, by layer id.
    QHash<quint64, UnrecordedValues> m_keptValues;
};
