#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QQuickPaintedItem>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QThreadPool>

// The five adjustment parameters of the image editor; all 0 leaves a picture as it is.
struct ImageAdjustments
{
    double brightness = 0;
    double alpha = 0;
    double saturation = 0;
    double contrast = 0;
    double hue = 0;

    bool operator==(const ImageAdjustments& other) const
    {
        return brightness == other.brightness && alpha == other.alpha && saturation == other.saturation &&
               contrast == other.contrast && hue == other.hue;
    }
    bool operator!=(const ImageAdjustments& other) const { return !(*this == other); }
    bool isNeutral() const { return *this == ImageAdjustments(); }
};

// One state of the image editor. `image` indexes the history's list of distinct pictures, so entries
// that differ only in parameters or mirrors share one picture.
struct HistoryEntry
{
    bool verticalMirror = false;
    bool horizontalMirror = false;
    int image = -1;
    ImageAdjustments adjustments;
};

// The image editor's own undo history, apart from the canvas's.
class History : public QObject
{
    Q_OBJECT

public:
    History() = default;

    // Records a state after the current one, dropping the states after it. A null `picture`, or one
    // equal to the current state's, shares the current state's picture.
    void push(const ImageAdjustments& adjustments, const QImage& picture, bool verticalMirror, bool horizontalMirror);
    // Keeps the first n states; a picture goes with its last user.
    void truncate(int n);

    const QList<HistoryEntry>& entries() const { return m_entries; }
    const QList<QImage>& images() const { return m_images; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // Makes the state at `index` current and announces it.
    void moveTo(int index);
    const HistoryEntry& current() const { return m_entries.at(m_index); }
    const QImage& pictureOf(const HistoryEntry& entry) const { return m_images.at(entry.image); }

signals:
    void historyChanged();

private:
    QList<HistoryEntry> m_entries;
    QList<QImage> m_images;
    int m_index = -1;
};

// The picture of the image editor (a QQuickItem, so also a QQmlParserStatus): one picture shown
// with five adjustments and two mirror flags applied on the fly, cropped and cut by colour in
// place, with its own undo history; `bake` hands the processed full-size picture back and empties
// the item.
class VeskImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QImage sourceImage READ sourceImage WRITE setSourceImage NOTIFY sourceImageChanged)
    Q_PROPERTY(bool verticalMirror READ verticalMirror WRITE setVerticalMirror NOTIFY verticalMirrorChanged)
    Q_PROPERTY(bool horizontalMirror READ horizontalMirror WRITE setHorizontalMirror NOTIFY horizontalMirrorChanged)
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(double contrast READ contrast WRITE setContrast NOTIFY contrastChanged)
    Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY hueChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(QSizeF recordSize READ recordSize WRITE setRecordSize NOTIFY recordSizeChanged)
    Q_PROPERTY(QString bitmapCursor READ bitmapCursor WRITE setBitmapCursor NOTIFY bitmapCursorChanged)
    Q_PROPERTY(bool preserveAspectRatio READ preserveAspectRatio WRITE setPreserveAspectRatio NOTIFY
                   preserveAspectRatioChanged)
    Q_PROPERTY(QSizeF minSelectionSize READ minSelectionSize NOTIFY minSelectionSizeChanged)
    Q_PROPERTY(QSizeF maxSelectionSize READ maxSelectionSize NOTIFY maxSelectionSizeChanged)
    Q_PROPERTY(bool isHistoryBack READ isHistoryBack NOTIFY historyChanged)
    Q_PROPERTY(bool isHistoryForward READ isHistoryForward NOTIFY historyChanged)
    Q_PROPERTY(bool touchable READ touchable WRITE setTouchable NOTIFY touchableChanged)
    Q_PROPERTY(bool baking READ isBaking NOTIFY bakingChanged)
    Q_PROPERTY(bool preparing READ isPreparing NOTIFY preparingChanged)

public:
    explicit VeskImage(QQuickItem* parent = nullptr);

    // The processing pipeline: mirrors, then per visible pixel the HSV offsets, the contrast about
    // the mean luminance and the transparency, on un-premultiplied colours. Returns premultiplied ARGB.
    static QImage process(const QImage& picture, const ImageAdjustments& adjustments, bool verticalMirror,
                          bool horizontalMirror);

    QString source() const { return m_source; }
    QImage sourceImage() const;
    bool verticalMirror() const { return m_verticalMirror; }
    bool horizontalMirror() const { return m_horizontalMirror; }
    double brightness() const { return m_adjustments.brightness; }
    double alpha() const { return m_adjustments.alpha; }
    double saturation() const { return m_adjustments.saturation; }
    double contrast() const { return m_adjustments.contrast; }
    double hue() const { return m_adjustments.hue; }
    QSize sourceSize() const { return m_sourceSize; }
    QSizeF recordSize() const { return m_recordSize; }
    QString bitmapCursor() const { return m_bitmapCursor; }
    bool preserveAspectRatio() const { return m_preserveAspectRatio; }
    QSizeF minSelectionSize() const { return m_minSelectionSize; }
    QSizeF maxSelectionSize() const { return m_maxSelectionSize; }
    bool isHistoryBack() const { return m_history.index() > 0; }
    bool isHistoryForward() const { return m_history.index() < m_history.entries().size() - 1; }
    bool touchable() const { return m_touchable; }

    const History& history() const { return m_history; }
    const QImage& picture() const { return m_picture; }

    void paint(QPainter* painter) override;

    Q_INVOKABLE QImage bake();
    // bake() off the GUI thread: the pipeline runs on the picture and settings of the moment of the
    // call, the item empties at once as bake() empties it, and `baked` brings the result. A call
    // while a bake runs is ignored.
    Q_INVOKABLE void bakeInBackground();
    bool isBaking() const { return m_bakePending; }
    // Waits for a background bake and brings its result through `baked` now, not after the wait;
    // none comes later. Nothing happens when no bake runs. For the rare hand-over that cannot wait
    // for the signal (the page about to change to another spread, a save about to start).
    Q_INVOKABLE void waitForBake();
    // A large picture's copy at the viewer's size is being made off the GUI thread; the item paints
    // once it is there.
    bool isPreparing() const { return m_previewWatcher.isRunning(); }
    Q_INVOKABLE void handleReleased();
    Q_INVOKABLE void historyAction(bool back);

public slots:
    void setSource(QString path);
    void setSourceImage(QImage image);
    void setVerticalMirror(bool mirror);
    void setHorizontalMirror(bool mirror);
    void setBrightness(double value);
    void setAlpha(double value);
    void setSaturation(double value);
    void setContrast(double value);
    void setHue(double value);
    void setRecordSize(QSizeF size);
    void setBitmapCursor(QString path);
    void setPreserveAspectRatio(bool preserve);
    void setTouchable(bool touchable);
    void byDefault();
    void crop(QRect aCropViewer);
    void removeColor(QPoint point);

signals:
    void sourceChanged();
    void sourceImageChanged();
    void verticalMirrorChanged();
    void horizontalMirrorChanged();
    void brightnessChanged(double val);
    void alphaChanged(double val);
    void saturationChanged(double val);
    void contrastChanged(double val);
    void hueChanged(double val);
    void sourceSizeChanged();
    void recordSizeChanged();
    void bitmapCursorChanged();
    void preserveAspectRatioChanged(bool val);
    void minSelectionSizeChanged();
    void maxSelectionSizeChanged();
    void historyChanged();
    void touchableChanged(bool val);
    void bakingChanged();
    void preparingChanged();
    void baked(QImage picture);

protected:
    // Before each frame in which the item changed, on the GUI thread: the viewer's copy of the
    // picture is made or asked for here, never from paint().
    void updatePolish() override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Where the picture is shown inside the item: its scaled size at the paint offset.
    QRect shownRect() const;
    // A rectangle of the picture as shown (mirrors applied) in the picture's stored orientation.
    QRect unmirrored(const QRect& shown) const;
    void setAdjustment(double& stored, double value);
    void record(const QImage& picture);
    // The item after a bake: no picture, no source, no history.
    void empty();
    // The picture scaled to the item, made at once for a small picture and in the background for
    // a large one (false until it is there). GUI thread only: it runs from updatePolish(), and paint()
    // (on the scene graph's thread) only reads what it made.
    bool scaledPictureReady();
    void takePreview();
    // A repaint after a change of what is shown: the viewer's copy is brought up to date first.
    void refresh();
    bool isPristine() const;
    void deliverBake();

    QImage m_picture;
    // The picture as it was handed over, before any conversion: the result of an edit that
    // changed nothing.
    QImage m_given;
    QString m_source;
    QSize m_sourceSize;
    QSizeF m_recordSize;
    ImageAdjustments m_adjustments;
    bool m_verticalMirror = false;
    bool m_horizontalMirror = false;
    QPoint m_paintOffset;
    QString m_bitmapCursor;
    bool m_preserveAspectRatio = false;
    bool m_touchable = false;
    QSizeF m_minSelectionSize = QSizeF(100, 100);
    QSizeF m_maxSelectionSize = QSizeF(100, 100);
    History m_history;

    // The picture scaled to the item, kept between repaints so a slider step only runs the pipeline.
    struct PreviewKey
    {
        qint64 picture = 0;
        QSize item;
        bool keptAspect = false;
        bool operator==(const PreviewKey& o) const
        {
            return picture == o.picture && item == o.item && keptAspect == o.keptAspect;
        }
    };
    PreviewKey previewKey() const;
    QImage m_scaled;
    PreviewKey m_scaledKey;
    PreviewKey m_pendingKey;
    QFutureWatcher<QImage> m_previewWatcher;

    QFutureWatcher<QImage> m_bakeWatcher;
    // A bake has started and its result has not been brought yet.
    bool m_bakePending = false;
};
