#pragma once

#include "imagelayer.h"

#include <QFlags>
#include <QList>
#include <QPointer>
#include <QSize>

// The one way a layer is copied: the undo history's snapshots, the layers an undo or redo step
// rebuilds, duplicates, the clipboard and spread copies all come from clone(), and groups are moved
// between layer lists only as positions (groupLinks() and applyGroupLinks(), which the project
// file's reader and writer use as well). What differs between those callers is said in Options, so
// the copies cannot drift apart.
class LayerCloner
{
public:
    // Per entry of a layer's group stack, the positions of its members within one layer list.
    using GroupLinks = QList<QList<int>>;

    // What a copy takes over beyond the layer's own description, picture, rectangle, rotation and
    // relative geometry, which every copy has.
    enum Carry
    {
        // The source's uuid and layer id. Only for copies that stand for the same layer: a snapshot
        // and the layer rebuilt from it. Independent copies (duplicate, paste) get identities of
        // their own.
        Identity = 0x1,
        Mirroring = 0x2,
        Locking = 0x4,
        // An animated picture's looping; without it every animated copy loops.
        Looping = 0x8,
        // A text layer's content offset.
        ScrollOffset = 0x10,
    };
    Q_DECLARE_FLAGS(CarryFlags, Carry)

    enum class Finish
    {
        // finish(false): the copy is finished as it is, whatever the source's state.
        Plain,
        // finish(false) only when the source is finished; a copy of an open drawing layer stays open.
        LikeSource,
        // finish(true) when the source is open (cropped to what was drawn), else finish(false).
        CropOpen,
    };

    struct Options
    {
        ImageLayer::CopyPurpose purpose = ImageLayer::CopyPurpose::Live;
        // The provisional picture size of a plain layer's copy, replaced by the source's picture at
        // once; an empty size avoids allocating a picture that is thrown away.
        QSize blankSize;
        Finish finish = Finish::Plain;
        CarryFlags carry;
    };

    // A new layer without parent, owned by the caller. It belongs to no group.
    static ImageLayer* clone(const ImageLayer& source, const Options& options);

    // Clones of the existing layers of `sources`, in order, with every grouping among them rebuilt
    // among the clones (members outside `sources` are left out). Null entries are skipped.
    static QList<QPointer<ImageLayer>> cloneList(const QList<QPointer<ImageLayer>>& sources, const Options& options);

    // For each entry of the layer's group stack, in stack order: the positions in `list` of those of
    // its members that `list` contains (by pointer, first occurrence), in the entry's order.
    static GroupLinks groupLinks(const ImageLayer* layer, const QList<QPointer<ImageLayer>>& list);

    // links[i] belongs to layers[i]: each entry that names at least one position becomes a grouping
    // of layers[i] with the layers at those positions (positions outside the list are skipped).
    static void applyGroupLinks(const QList<QPointer<ImageLayer>>& layers, const QList<GroupLinks>& links);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LayerCloner::CarryFlags)

// The user's settings of a layer that no history state records of its own: they are changed without
// renewing the layer's uuid (locking, an animated picture's looping, a text layer's content offset).
// The history keeps the last values it saw of each layer, by its layer id, and an undo or redo step
// gives every layer it rebuilds those values, whatever edits lie between.
struct UnrecordedValues
{
    bool locking = false;
    bool looped = true;
    double contentY = 0;

    static UnrecordedValues of(const ImageLayer& layer);
    // Sets those of `which` (Locking, Looping, ScrollOffset) that the layer's kind has; looping is
    // set only when it differs, so an animated layer's playback is not touched for nothing.
    void applyTo(ImageLayer& layer, LayerCloner::CarryFlags which = allUnrecorded()) const;

    static LayerCloner::CarryFlags allUnrecorded()
    {
        return LayerCloner::Locking | LayerCloner::Looping | LayerCloner::ScrollOffset;
    }
};
