// Undo and redo: the canvas's layers are rebuilt from the state the history arrives at.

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
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (layer)
            delete layer.data();
    }
    layerList = rebuilt;
    compassPaintEnd();
    update();
    setAnimationsActive(true);
    // The old layers are gone: the frame, the selection's size and state follow the empty selection.
    refreshSelection();
}
