/*
 * Copies single layers and whole lists of layers, carrying groupings over as list positions,
 * because the members' pointers mean nothing among the copies. A list is copied in two passes:
 * each present layer is cloned and its group stack turned into positions, then the positions are
 * resolved against the finished clones. Locking, looping and content offset travel separately as a
 * small value set, read from one layer and applied to another under a mask of flags.
 */
#include "layercloner.h"

#include "animatedlayer.h"
#include "textlayer.h"

ImageLayer* LayerCloner::clone(const ImageLayer& source, const Options& options)
{
    ImageLayer* copy = source.makeCopy(options.purpose, options.blankSize);

    if ((options.carry & Mirroring) && source.isMirrored())
        copy->toggleMirrored();
    // After mirroring, which renews the uuid.
    if (options.carry & Identity) {
        copy->setUuid(source.uuid());
        copy->setLayerId(source.layerId());
    }
    // The mask strips Identity and Mirroring, which are dealt with above, and leaves the flags
    // that applyTo() understands.
    UnrecordedValues::of(source).applyTo(*copy, options.carry & UnrecordedValues::allUnrecorded());

    switch (options.finish) {
    case Finish::Plain:
        copy->finish(false);
        break;
    case Finish::LikeSource:
        if (source.isFinished())
            copy->finish(false);
        break;
    case Finish::CropOpen:
        // Cropping renews the uuid: the cropped copy is new content.
        copy->finish(!source.isFinished());
        break;
    }
    return copy;
}

QList<QPointer<ImageLayer>> LayerCloner::cloneList(const QList<QPointer<ImageLayer>>& sources, const Options& options)
{
    // Null entries go first so that a position means the same layer in `present` and in `clones`:
    // from {A, null, B}, B has position 1 in both.
    QList<QPointer<ImageLayer>> present;
    for (const QPointer<ImageLayer>& source : sources) {
        if (source)
            present.append(source);
    }

    QList<QPointer<ImageLayer>> clones;
    QList<GroupLinks> links;
    for (const QPointer<ImageLayer>& source : qAsConst(present)) {
        clones.append(clone(*source, options));
        links.append(groupLinks(source, present));
    }
    // Runs after the loop because a layer may be grouped with one that comes later in the list,
    // whose clone must exist by then.
    applyGroupLinks(clones, links);
    return clones;
}

// With a stack of {A, B} and {C} and a list of A and B, the result is {0, 1} and {}. The empty
// entry keeps its place in the stack here; applyGroupLinks() makes no grouping of it.
LayerCloner::GroupLinks LayerCloner::groupLinks(const ImageLayer* layer, const QList<QPointer<ImageLayer>>& list)
{
    GroupLinks links;
    if (!layer)
        return links;
    const QList<ImageLayer::GroupEntry> stack = layer->groups();
    for (const ImageLayer::GroupEntry& entry : stack) {
        QList<int> positions;
        for (const QPointer<ImageLayer>& member : entry) {
            if (!member)
                continue;
            const int position = list.indexOf(member);
            if (position >= 0)
                positions.append(position);
        }
        links.append(positions);
    }
    return links;
}

void LayerCloner::applyGroupLinks(const QList<QPointer<ImageLayer>>& layers, const QList<GroupLinks>& links)
{
    // Lists of unequal length are paired as far as the shorter one reaches.
    const int count = qMin(layers.size(), links.size());
    for (int i = 0; i < count; ++i) {
        ImageLayer* layer = layers.at(i);
        if (!layer)
            continue;
        for (const QList<int>& positions : links.at(i)) {
            QList<QPointer<ImageLayer>> members;
            for (int position : positions) {
                if (position >= 0 && position < layers.size() && layers.at(position))
                    members.append(layers.at(position));
            }
            if (!members.isEmpty())
                layer->addGroup(members);
        }
    }
}

UnrecordedValues UnrecordedValues::of(const ImageLayer& layer)
{
    UnrecordedValues values;
    values.locking = layer.locking();
    // Other kinds of layer keep the defaults, looped and offset 0, which applyTo() ignores for a
    // layer without such a setting.
    if (const auto* animated = qobject_cast<const AnimatedLayer*>(&layer))
        values.looped = animated->isLooped();
    if (const auto* text = qobject_cast<const TextLayer*>(&layer))
        values.contentY = text->contentY();
    return values;
}

void UnrecordedValues::applyTo(ImageLayer& layer, LayerCloner::CarryFlags which) const
{
    if (which & LayerCloner::Locking)
        layer.setLocking(locking);
    if (which & LayerCloner::Looping) {
        auto* animated = qobject_cast<AnimatedLayer*>(&layer);
        if (animated && animated->isLooped() != looped)
            animated->setLooped(looped);
    }
    if (which & LayerCloner::ScrollOffset) {
        if (auto* text = qobject_cast<TextLayer*>(&layer))
            text->setContentY(contentY);
    }
}
