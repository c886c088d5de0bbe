/*
 * Keeps the undo history of a canvas as a list of states, with an index marking the current one. A
 * state holds a snapshot per ready layer and, at the same positions, the links of its group.
 * Recording reuses the current state's snapshot of a layer whose uuid is unchanged, drops the
 * states after the index and trims the oldest. Stepping moves the index and hands out the
 * snapshots themselves or live clones of them. Values the states do not record are kept apart by
 * layer id and put back on the clones.
 */
#include "actionhistory.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

namespace {

// First snapshot per uuid, as the reuse test wants it.
QHash<QUuid, ActionHistory::Snapshot> snapshotsByUuid(const QList<ActionHistory::Snapshot>& snapshots)
{
    QHash<QUuid, ActionHistory::Snapshot> byUuid;
    byUuid.reserve(snapshots.size());
    for (const ActionHistory::Snapshot& snapshot : snapshots) {
        // insert() would replace an earlier entry, so the check is what makes the first snapshot
        // win.
        if (!byUuid.contains(snapshot->uuid()))
            byUuid.insert(snapshot->uuid(), snapshot);
    }
    return byUuid;
}

} // namespace

ActionHistory::ActionHistory(QObject* parent) : QObject(parent)
{
    m_states.append(State());
}

ActionHistory::~ActionHistory() = default;

// Identity has to be carried: record() finds a reusable snapshot by comparing the live layer's
// uuid with the snapshot's own.
ActionHistory::Snapshot ActionHistory::makeSnapshot(const ImageLayer& layer) const
{
    LayerCloner::Options options;
    options.purpose = ImageLayer::CopyPurpose::History;
    options.finish = LayerCloner::Finish::LikeSource;
    options.carry = LayerCloner::Identity | LayerCloner::Mirroring | UnrecordedValues::allUnrecorded();
    return Snapshot(LayerCloner::clone(layer, options));
}

void ActionHistory::record(const QList<QPointer<ImageLayer>>& layers)
{
    QList<QPointer<ImageLayer>> ready;
    for (const QPointer<ImageLayer>& layer : layers) {
        if (layer && layer->isReady())
            ready.append(layer);
    }

    // After clear() the index points at no state, so the table stays empty and every ready layer
    // is cloned afresh.
    const QHash<QUuid, Snapshot> current =
        isValidIndex(m_index) ? snapshotsByUuid(m_states.at(m_index).snapshots) : QHash<QUuid, Snapshot>();

    State state;
    state.snapshots.reserve(ready.size());
    state.links.reserve(ready.size());
    // Takes the full list, so a layer that is not ready yet still has its values kept although the
    // state leaves it out.
    keepUnrecordedValues(layers);
    for (const QPointer<ImageLayer>& layer : qAsConst(ready)) {
        Snapshot snapshot = current.value(layer->uuid());
        // A null snapshot means the uuid is not in the current state: the layer is new or was
        // edited. Untouched layers cost no further copy.
        if (!snapshot)
            snapshot = makeSnapshot(*layer);
        state.snapshots.append(snapshot);
        // Positions among the ready layers are positions in the new state.
        state.links.append(LayerCloner::groupLinks(layer, ready));
    }

    // The redo tail goes: the new state directly follows the one that was current.
    const int keep = qMax(m_index + 1, 0);
    // With five states and index 2, keep is 3: states 3 and 4 go and the new one becomes state 3.
    // An index of -1 gives 0 and empties the list.
    while (m_states.size() > keep)
        m_states.removeLast();
    m_states.append(state);
    while (m_states.size() > maxStates())
        m_states.removeFirst();
    // Set only after trimming, since removing states from the front shifts the positions.
    m_index = m_states.size() - 1;
    emit historyChanged();
}

// Appends to out the history's own layers, not copies, so callers must not edit or delete them. At
// either end it returns false, leaves out alone and emits nothing: stepping back from 0 gives -1,
// which is put back to 0, and stepping forward from the last of four gives 4, put back to 3.
bool ActionHistory::step(bool back, QList<QPointer<ImageLayer>>& out)
{
    m_index += back ? -1 : 1;
    if (!isValidIndex(m_index)) {
        // With no states this leaves -1, which the next record() treats as "no current state".
        m_index = std::min(std::max(m_index, 0), int(m_states.size()) - 1);
        return false;
    }
    for (const Snapshot& snapshot : m_states.at(m_index).snapshots)
        out.append(snapshot.data());
    emit historyChanged();
    return true;
}

bool ActionHistory::stepAndRebuild(bool back, const QList<QPointer<ImageLayer>>& current,
                                   QList<QPointer<ImageLayer>>& rebuilt)
{
    // Has to come before the step, while the current layers still hold the user's latest values.
    // It takes effect even when there is no state to step to.
    keepUnrecordedValues(current);
    QList<QPointer<ImageLayer>> snapshots;
    // On success historyChanged is emitted inside this call, so directly connected slots run
    // before rebuilt is filled. They must not move the index, which is read again for the links
    // below.
    if (!step(back, snapshots))
        return false;

    LayerCloner::Options options;
    options.purpose = ImageLayer::CopyPurpose::Live;
    options.finish = LayerCloner::Finish::CropOpen;
    options.carry = LayerCloner::Identity | LayerCloner::Mirroring | UnrecordedValues::allUnrecorded();

    QList<QPointer<ImageLayer>> layers;
    layers.reserve(snapshots.size());
    // By layer id, not uuid: the edits the step goes over renewed the uuid of every layer they
    // touched, and a setting made before or after them is the user's either way.
    for (const QPointer<ImageLayer>& snapshot : qAsConst(snapshots)) {
        ImageLayer* layer = LayerCloner::clone(*snapshot, options);
        // A layer with no kept entry stays as its snapshot had it.
        const auto kept = m_keptValues.constFind(layer->layerId());
        if (kept != m_keptValues.constEnd())
            kept->applyTo(*layer);
        layers.append(layer);
    }
    // The links are positions, so they fit only because layers holds one clone per snapshot in the
    // same order.
    LayerCloner::applyGroupLinks(layers, m_states.at(m_index).links);
    rebuilt.append(layers);
    return true;
}

void ActionHistory::keepUnrecordedValues(const QList<QPointer<ImageLayer>>& layers)
{
    for (const QPointer<ImageLayer>& layer : layers) {
        // A later call overwrites the entry, so the last values seen count. Entries of layers no
        // longer on the canvas remain until clear(), which lets an undone deletion bring their
        // values back.
        if (layer)
            m_keptValues.insert(layer->layerId(), UnrecordedValues::of(*layer));
    }
}

// Leaves no state at all, unlike the constructor, which adds an empty one. The next record()
// therefore becomes state 0, with nothing before it to undo to.
void ActionHistory::clear()
{
    m_states.clear();
    m_keptValues.clear();
    m_index = 0;
    emit historyChanged();
}

QList<ActionHistory::Snapshot> ActionHistory::snapshots(int state) const
{
    // An index out of range gives an empty list, the same answer as for a state without layers.
    return isValidIndex(state) ? m_states.at(state).snapshots : QList<Snapshot>();
}

QList<LayerCloner::GroupLinks> ActionHistory::links(int state) const
{
    return isValidIndex(state) ? m_states.at(state).links : QList<LayerCloner::GroupLinks>();
}
