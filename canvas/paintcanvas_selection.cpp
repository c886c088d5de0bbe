// Selection and grouping.

#include "paintcanvas.h"

void PaintCanvas::refreshSelection()
{
    // Until the selection frame is built, an empty selection only hides it.
    if (selectedLayers.isEmpty())
        emit layersSelected(QRectF(0, 0, 0, 0), 0);
}
