// Layer buttons and animations.

#include "animatedlayer.h"
#include "paintcanvas.h"

void PaintCanvas::setAnimationsActive(bool active)
{
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (!layer || layer->type() != ImageLayer::ImageLayerAnimated)
            continue;
        auto* animated = static_cast<AnimatedLayer*>(layer.data());
        if (active)
            animated->loadMovie();
        else
            animated->releaseMovie();
    }
}
