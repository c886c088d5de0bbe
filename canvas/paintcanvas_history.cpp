// Undo and redo: the canvas's layers are rebuilt from the state the history arrives at.

#include "linklayer.h"
#include "paintcanvas.h"

void PaintCanvas::historyAction(bool back)
{
    // The history notes what the user set on the layers that are still here (locking, looping,
    // scroll offset) before it steps, and gives the rebuilt layers those values back.
    QList<QPointer<ImageLayer>> rebuilt;
    if (!history.stepAndRebuild(back, layerList, rebuilt))
        return;

    setAnimationsActive(false);
    selectedLayers.clear();
    // A link still loading its page is in no state yet; it stays, and its hand-over records it.
    QList<QPointer<ImageLayer>> loading;
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (!layer)
            continue;
        if (qobject_cast<LinkLayer*>(layer.data()) && !layer->isReady())
            loading.append(layer);
        else
            delete layer.data();
    }
    layerList = rebuilt + loading;
    compassPaintEnd();
    update();
    setAnimationsActive(true);
    // The old layers are gone: the frame, the selection's size and state follow the empty selection.
    refreshSelection();
}
