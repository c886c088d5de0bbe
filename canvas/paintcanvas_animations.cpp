// Layer buttons and animations: what lies under a point, pressed buttons, the viewers a button opens,
// and the playback of animated pictures with their spread.

#include "animatedlayer.h"
#include "gallerylayer.h"
#include "linklayer.h"
#include "paintcanvas.h"
#include "qrpicture.h"
#include "playbutton.h"
#include "videolayer.h"

namespace {

// The layer with that id, or null when the id lies outside the list.
ImageLayer* layerAt(const QList<QPointer<ImageLayer>>& layers, int id)
{
    return id >= 0 && id < layers.size() ? layers.at(id).data() : nullptr;
}

AnimatedLayer* animatedAt(const QList<QPointer<ImageLayer>>& layers, int id)
{
    return qobject_cast<AnimatedLayer*>(layerAt(layers, id));
}

} // namespace

void PaintCanvas::setAnimationsActive(bool active)
{
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        auto* animated = qobject_cast<AnimatedLayer*>(layer.data());
        if (!animated)
            continue;
        // Every new frame asks for a repaint of what the layer covers.
        disconnect(animated, &AnimatedLayer::currentPictureChanged, this, nullptr);
        if (active) {
            connect(animated, &AnimatedLayer::currentPictureChanged, this,
                    [this, animated] { update(animated->rotatedBounds()); });
            animated->loadMovie();
        } else {
            animated->releaseMovie();
        }
    }
}

int PaintCanvas::getPressedPlayButtonId(int x, int y) const
{
    for (int i = layerList.size() - 1; i >= 0; --i) {
        ImageLayer* layer = layerList.at(i);
        if (!layer)
            continue;
        // A layer with a button answers only on its button; elsewhere it lets the search go on below.
        if (const PlayButton* button = layer->playButton()) {
            if (button->hit(layer->rect(), x, y))
                return i;
            continue;
        }
        if (layer->isOpaqueAt(QPoint(x, y)))
            return -1;
    }
    return -1;
}

int PaintCanvas::getPressedAnimationId(int x, int y) const
{
    for (int i = layerList.size() - 1; i >= 0; --i) {
        ImageLayer* layer = layerList.at(i);
        if (!layer)
            continue;
        if (const auto* animated = qobject_cast<const AnimatedLayer*>(layer)) {
            if (animated->containsPoint(x, y))
                return i;
            continue;
        }
        if (layer->isOpaqueAt(QPoint(x, y)))
            return -1;
    }
    return -1;
}

QRectF PaintCanvas::getPlayButtonRect(int id) const
{
    ImageLayer* layer = layerAt(layerList, id);
    if (!layer)
        return QRectF();
    if (const PlayButton* button = layer->playButton())
        return button->rectIn(layer->rect());
    if (layer->type() == ImageLayer::ImageLayerAnimated)
        return layer->rect();
    return QRectF();
}

void PaintCanvas::pressPlayButton(int id, bool state)
{
    ImageLayer* layer = layerAt(layerList, id);
    PlayButton* button = layer ? layer->playButton() : nullptr;
    if (!button)
        return;
    button->setPressed(state);
    update(button->rectIn(layer->rect()).toAlignedRect());
}

void PaintCanvas::pressLayerButton(int id)
{
    ImageLayer* layer = layerAt(layerList, id);
    if (const auto* video = qobject_cast<const VideoLayer*>(layer)) {
        emit openVideoPlayer(id);
        emit sendVideoLink(video->fullPath());
    } else if (const auto* link = qobject_cast<const LinkLayer*>(layer)) {
        // Only a page that loaded opens; an awaiting link opens nothing now or later, and a link
        // whose page failed shows its placeholder and opens nothing either.
        // Links read from book files obey the typed links' rule: http or https with a host only.
        const QString address = webLinkAddress(link->url());
        if (link->state() == LinkLayer::Loaded && !address.isEmpty())
            emit openBrowserAndSendLink(address);
    } else if (layer && layer->type() == ImageLayer::ImageLayerGallery) {
        emit openGallery(getGalleryFiles(id));
    }
}

QList<QString> PaintCanvas::getGalleryFiles(int id) const
{
    if (const auto* gallery = qobject_cast<const GalleryLayer*>(layerAt(layerList, id)))
        return gallery->files();
    return QList<QString>();
}

void PaintCanvas::pressAnimation(int id, bool state, bool afterClick)
{
    AnimatedLayer* animated = animatedAt(layerList, id);
    if (!animated)
        return;
    animated->setPressed(state);
    if (afterClick)
        animated->play();
}

void PaintCanvas::pressSelectedAnimation(bool state, bool afterClick)
{
    if (selectedLayers.size() != 1)
        return;
    pressAnimation(layerList.indexOf(selectedLayers.first()), state, afterClick);
}

void PaintCanvas::turnAnimationLooped()
{
    if (selectedLayers.size() != 1)
        return;
    auto* animated = qobject_cast<AnimatedLayer*>(selectedLayers.first().data());
    if (!animated)
        return;
    animated->setLooped(!animated->isLooped());
    // Looping records no state of its own; the history notes it at once, so an undo that brings this
    // layer back from before a later edit brings it back looping as the user set it.
    history.keepUnrecordedValues(selectedLayers);
    emit selectedLayerLoopedChanged();
}

void PaintCanvas::updateGalleryImage()
{
    update();
}
