#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <QUuid>

class QPainter;
class PlayButton;
class ImageLayer;

// Where a layer tells that it looks different on its own, without the canvas having asked for the
// change (a link's page arrived, the book model drew a text anew, an animation's next frame): the
// canvas that shows the layer repaints. GUI thread only.
class LayerNotices : public QObject
{
    Q_OBJECT
public:
    static LayerNotices* instance();

signals:
    void appearanceChanged(ImageLayer* layer);
};

// One layer of a page spread, and the plain raster layer itself (drawing, picture, screenshot, QR
// code): a picture drawn scaled into `rect` (canvas coordinates), turned by `rotation` degrees
// clockwise about the rectangle's centre and optionally mirrored about its vertical centre line.
//
// A layer has no parent: whoever holds it (the canvas, a spread, the clipboard, the undo history)
// deletes it. `uuid` names the layer's current content and geometry; the undo history shares
// snapshots between states by it, so every change of content or geometry that is to be recorded
// must renew it (the layer does so itself only in cropToContent() and toggleMirrored()).
class ImageLayer : public QObject
{
    Q_OBJECT
    // Stored without a signal: lockingChanged() is part of the interface but never emitted.
    Q_PROPERTY(bool locking READ locking WRITE setLocking NOTIFY lockingChanged)

public:
    enum ImageLayerType
    {
        ImageLayerGeneral = 0,
        ImageLayerGallery = 1,
        ImageLayerShape = 2,
        ImageLayerText = 3,
        ImageLayerVideo = 4,
        ImageLayerLink = 5,
        ImageLayerAnimated = 6
    };
    Q_ENUM(ImageLayerType)

    // Who a same-type copy is made for. Live copies (canvas, spreads, clipboard, project reading)
    // register their media files; the undo history's copies do not (see MediaFileClaim).
    enum class CopyPurpose
    {
        Live,
        History
    };

    using GroupEntry = QList<QPointer<ImageLayer>>;

    // A finished layer showing `picture` at its own size, at the origin.
    ImageLayer(QImage picture, QObject* parent = nullptr);
    // A finished layer showing `picture` scaled to `size`, at the origin.
    ImageLayer(QImage picture, QSize size);
    // An open (unfinished) drawing layer: a transparent picture of `size`, at the origin.
    ImageLayer(QSize size, QObject* parent = nullptr);
    ~ImageLayer() override;

    // Draws the layer with its rotation and mirror. The painter's state is restored afterwards.
    virtual void paint(QPainter* painter);
    // Whether the layer may be recorded in the undo history or saved.
    virtual bool isReady() const { return true; }

    QRectF& rect() { return m_rect; }
    const QRectF& rect() const { return m_rect; }
    void setRect(const QRectF& rect) { m_rect = rect; }
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    // The picture's size, also while it is held encoded only.
    QSize imageSize() const { return isPictureDeferred() ? m_encoded.size : m_image.size(); }
    double rotation() const { return m_rotation; }
    void addRotation(double degrees) { m_rotation += degrees; }
    int type() const { return m_type; }
    QUuid uuid() const { return m_uuid; }
    void renewUuid() { m_uuid = QUuid::createUuid(); }
    // For the undo history, whose snapshots carry their source's identity.
    void setUuid(const QUuid& uuid) { m_uuid = uuid; }
    // The layer's own identity, unlike uuid() kept through every edit: a new layer gets one never
    // given before, and only the copies that stand for this very layer (its undo-history snapshots
    // and the layers an undo or redo rebuilds from them) carry it. Never saved.
    quint64 layerId() const { return m_layerId; }
    void setLayerId(quint64 id) { m_layerId = id; }
    bool isFinished() const { return m_finished; }
    bool isMirrored() const { return m_mirrored; }
    void toggleMirrored();
    bool locking() const { return m_locking; }

    // The picture as a PNG file, kept beside it so that an unchanged picture is not encoded again;
    // a picture read from a project file is held as its PNG file only (about 30 times smaller) until
    // the layer is needed. The file is tied to the picture's cache key: any change of the picture
    // makes it stale.
    //
    // The layer holds only its PNG file, its picture null until decodeDeferredPicture().
    bool isPictureDeferred() const { return m_encoded.deferred && m_image.isNull(); }
    // The PNG file of the current picture; empty when the picture changed since it was encoded.
    QByteArray encodedPicture() const;
    // Keeps `png` as the file of the picture whose cache key was `key`; ignored when the picture has
    // changed since.
    void keepEncodedPicture(QByteArray png, qint64 key);
    // Holds `png`, a picture of `size`, in place of the picture.
    void deferPicture(QByteArray png, QSize size);
    // Decodes a deferred picture; false, the layer unchanged, when it does not decode.
    bool decodeDeferredPicture();
    // Frees the pixels of a picture whose PNG file is kept, holding the file only.
    void releaseDecodedPicture();

    // The picture changes; the rectangle keeps its top-left corner and its on-screen scale.
    void replaceImage(QImage picture);
    // Closes an open drawing layer, cropping it to what was drawn when `crop` is set. A finished
    // layer is left exactly as it is.
    void finish(bool crop);
    // The rectangle becomes the box of the picture's non-transparent pixels (picture pixels taken
    // as canvas coordinates), grown to at least 100 on its smaller side; the picture is cut to it.
    void cropToContent();
    // Shape layers keep their shape description relative to `rect`; every path that copies a layer
    // calls this on the copy after giving it its rectangle. Other kinds keep nothing.
    virtual void saveRelativeGeometry() {}

    // The group stack: one entry per grouping this layer took part in, each holding the members
    // that grouping added; groupMembers() is their union sorted by pointer value.
    QList<GroupEntry> groups() const { return m_groups; }
    GroupEntry& groupMembers() { return m_groupMembers; }
    const GroupEntry& groupMembers() const { return m_groupMembers; }
    void addGroup(QList<QPointer<ImageLayer>> members);
    void removeLastGroup();

    // Canvas-coordinate tests.
    QRect rotatedBounds() const;
    QPoint mapToImage(QPoint p) const;
    QRgb pixelAt(QPoint p) const;
    bool isOpaqueAt(QPoint p) const;
    bool isInsideRect(QRectF selection) const;

    // A new layer of the same kind carrying this layer's own description (gallery files, shape,
    // html, media file name, link) and sized like this layer's picture, but none of its picture,
    // geometry, identity, groups or flags. `blankSize` is the picture size of a plain layer's copy.
    virtual ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const;
    // createSameType() plus a deep copy of the picture, the rectangle, the rotation and the saved
    // relative geometry. Finishing, identity, locking and groups are left to the caller.
    ImageLayer* makeCopy(CopyPurpose purpose, QSize blankSize) const;

    // The play button of gallery, video and link layers; null for the other kinds.
    virtual PlayButton* playButton() { return nullptr; }

    // What the layer's drawing depends on: layers whose keys are unchanged draw the same pixels as
    // before. The canvas repaints when a key changes.
    virtual size_t appearanceKey() const;

    // While a scope is open, layers painted with its painter keep what they drew (their picture
    // scaled, turned and mirrored, cut to the painter's device) and draw it again with one blit
    // until their picture, rectangle, rotation or mirror changes. Only a painter whose transform is a
    // whole-pixel shift uses the kept picture; any other painter draws as without a scope. The canvas
    // opens one around its own painting; print and export painters draw without.
    class PaintCacheScope
    {
    public:
        explicit PaintCacheScope(QPainter* painter);
        ~PaintCacheScope();
        PaintCacheScope(const PaintCacheScope&) = delete;
        PaintCacheScope& operator=(const PaintCacheScope&) = delete;

    private:
        QPainter* m_previous;
    };
    // Drops the kept picture (the layer leaves the canvas).
    void releasePaintCache() { m_paintCache = PaintCache(); }
    // Tells whoever shows the layer that it looks different (LayerNotices).
    void announceAppearance() { emit LayerNotices::instance()->appearanceChanged(this); }

public slots:
    // Stores the flag without emitting.
    void setLocking(bool locking) { m_locking = locking; }

signals:
    void lockingChanged();

protected:
    // Draws the picture into the already transformed painter.
    virtual void drawPicture(QPainter* painter, const QImage& picture);
    // The base drawing with `picture` in place of the layer's own (an animated layer's frame).
    void paintPicture(QPainter* painter, const QImage& picture);
    // appearanceKey() of the base drawing with `picture` in place of the layer's own.
    size_t pictureAppearanceKey(const QImage& picture) const;
    void setType(ImageLayerType type) { m_type = type; }
    void setFinished(bool finished) { m_finished = finished; }

private:
    static quint64 newLayerId();

    QRectF m_rect;
    QImage m_image;
    double m_rotation = 0;
    bool m_finished = true;
    QList<GroupEntry> m_groups;
    GroupEntry m_groupMembers;
    int m_type = ImageLayerGeneral;
    QUuid m_uuid = QUuid::createUuid();
    quint64 m_layerId = newLayerId();
    bool m_mirrored = false;
    bool m_locking = false;

    struct EncodedPicture
    {
        QByteArray png;
        qint64 key = 0;
        QSize size;
        bool deferred = false;
    };
    EncodedPicture m_encoded;

    // Turn and mirror about the centre of the rectangle, in canvas coordinates.
    QTransform drawingTransform() const;
    void paintKept(QPainter* painter, const QImage& picture);

    struct PaintCache
    {
        QImage picture;
        QRect area;
        size_t key = 0;
    };
    PaintCache m_paintCache;

    // A large picture shrunk for the page, made on the thread pool: scaling it takes long enough to
    // stall the window. `key` is the picture's cacheKey().
    struct Fitted
    {
        qint64 key = 0;
        QSize size;
        QImage picture;
    };
    // The shrunk copy of `picture` at `size` for the page; null while it is being made (it is
    // started then), and the layer announces its appearance once it is there.
    QImage fittedPicture(const QImage& picture, QSize size);
    void startFitting();
    void takeFitted(const Fitted& fitted);
    bool hasFittedCopy(const QImage& picture) const { return !picture.isNull() && m_fitted.key == picture.cacheKey(); }
    Fitted m_fitted;
    // The copy the page asked for last, its picture held until the copy is made.
    Fitted m_fitWanted;
    bool m_fitting = false;
};

// Mixes `value` into the running hash `seed` (for appearance keys).
inline void combineKey(size_t& seed, size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
