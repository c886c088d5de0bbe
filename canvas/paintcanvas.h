#pragma once

#include "actionhistory.h"
#include "imagelayer.h"
#include "shapedrawer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSharedPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <functional>

class MPHandler;
class QQuickItemGrabResult;
class QQuickTextDocument;
class QTextDocument;
class Ruler;
class TouchStroke;

// The editable page: shows one spread of the book and carries every edit made on it. While a spread
// is on the canvas, the canvas is the only writer of its layer list and owns its layers.
//
// The class is split over files by concern: paintcanvas.cpp (construction, spread hand-over,
// backgrounds), paintcanvas_painting.cpp, paintcanvas_strokes.cpp (tools, mouse, touch, brush
// commit), paintcanvas_eraser.cpp, paintcanvas_selection.cpp (selection and grouping),
// paintcanvas_transforms.cpp, paintcanvas_clipboard.cpp (duplicate, copy, paste, delete),
// paintcanvas_history.cpp (undo and redo), paintcanvas_animations.cpp (layer buttons, animations) and
// paintcanvas_tools.cpp (shape, fill, colour picker, compass).
class PaintCanvas : public QQuickPaintedItem
{
    Q_OBJECT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double brushSize READ brushSize WRITE setBrushSize NOTIFY brushSizeChanged)
    // The field `selectionMode` is read by the input code too; QML reads it directly and writes it
    // through setSelectionMode().
    Q_PROPERTY(bool selectionMode MEMBER selectionMode WRITE setSelectionMode NOTIFY selectionModeChanged)
    Q_PROPERTY(int layerGroupState READ layerGroupState WRITE setLayerGroupState NOTIFY layerGroupStateChanged)
    Q_PROPERTY(int selectedLayersSize READ selectedLayersSize NOTIFY selectedLayersSizeChanged)
    Q_PROPERTY(QSizeF minSelectionSize READ minSelectionSize NOTIFY minSelectionSizeChanged)
    Q_PROPERTY(QSizeF maxSelectionSize READ maxSelectionSize NOTIFY maxSelectionSizeChanged)
    Q_PROPERTY(bool isHistoryBack READ isHistoryBack NOTIFY historyChanged)
    Q_PROPERTY(bool isHistoryForward READ isHistoryForward NOTIFY historyChanged)
    Q_PROPERTY(QUrl galleryDir READ galleryDir WRITE setGalleryDir NOTIFY galleryDirChanged)
    Q_PROPERTY(int touchNum READ touchNum NOTIFY touchNumChanged)
    Q_PROPERTY(bool gridEnabled READ gridEnabled WRITE setGridEnabled NOTIFY gridEnabledChanged)
    Q_PROPERTY(bool isSelectedTextLayer READ isSelectedTextLayer NOTIFY selectedLayerChanged)
    Q_PROPERTY(bool isSelectedAnimatedLayer READ isSelectedAnimatedLayer NOTIFY selectedLayerChanged)
    Q_PROPERTY(bool isSelectedAnimatedLayerLooped READ isSelectedAnimatedLayerLooped NOTIFY selectedLayerLoopedChanged)
    Q_PROPERTY(bool isReaderMode READ isReaderMode WRITE setReaderMode)
    Q_PROPERTY(int layersCopied READ layersCopied NOTIFY layersCopiedChanged)
    Q_PROPERTY(
        bool isMemorizedCustomBackground READ isMemorizedCustomBackground NOTIFY isMemorizedCustomBackgroundChanged)
    Q_PROPERTY(bool numberingDisplay READ numberingDisplay WRITE setNumberingDisplay NOTIFY numberingDisplayChanged)
    // The shape tool's settings; the palette sets them, nobody watches the first two.
    Q_PROPERTY(bool filledShape MEMBER filledShape WRITE setFilledShape)
    Q_PROPERTY(QString selectedShape MEMBER selectedShape WRITE setSelectedShape)
    Q_PROPERTY(int lineWidth MEMBER lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

public:
    explicit PaintCanvas(QQuickItem* parent = nullptr);
    ~PaintCanvas() override;

    // Property accessors.
    QColor color() const { return m_color; }
    double brushSize() const { return m_brushSize; }
    QSizeF maxSelectionSize() const { return m_maxSelectionSize; }
    bool isHistoryBack() const;
    bool isHistoryForward() const;
    QUrl galleryDir() const { return m_galleryDir; }
    int touchNum() const { return touchStrokes.size(); }
    bool gridEnabled() const { return m_gridEnabled; }
    bool isReaderMode() const { return m_isReaderMode; }
    bool isMemorizedCustomBackground() const { return !memorizedBackground.isNull(); }
    bool numberingDisplay() const { return m_numberingDisplay; }

    // Towards the book model.
    QList<QPointer<ImageLayer>>& layers() { return layerList; }
    void loadSlide(QList<QPointer<ImageLayer>>& layers, QUrl backgroundUrl, int slideId, int backgroundId);
    QUrl backgroundUrl() const { return m_backgroundUrl; }
    // Starts (loads and plays) or stops every animated layer of the list.
    void setAnimationsActive(bool active);

    // Read by the book model and the tests.
    const QImage& backgroundImage() const { return m_backgroundImage; }
    int slideId() const { return m_slideId; }
    int currentIndex() const { return m_currentIndex; }
    const ActionHistory& actionHistory() const { return history; }
    const QString& activeTool() const { return m_activeTool; }
    bool isEraserActive() const { return eraserActive; }
    const QImage& eraserStampImage() const { return eraserStamp; }
    // The engine of the mouse strokes.
    MPHandler* mouseBrushEngine() const { return brushEngine.data(); }

    Q_INVOKABLE int touchIdFromIndex(int index) const;

    // --- Selection and grouping (paintcanvas_selection.cpp) ---

    enum LayerGroupState
    {
        LayerGroupDisabled = 0,
        LayerGroupUngrouped = 1,
        LayerGroupGrouped = 2
    };
    Q_ENUM(LayerGroupState)

    // Off: the selection is emptied. On: the open drawing layer is closed.
    Q_INVOKABLE void setSelectionMode(bool selectionMode);
    // Rubber band (a non-empty rectangle) or click at the rectangle's top-left corner; a click with
    // `isMulti` or Control held adds to the selection. Groups are always selected whole.
    Q_INVOKABLE void selectLayersByRect(QRectF rect, bool isMulti);
    int layerGroupState() const;
    // LayerGroupGrouped groups the selection, LayerGroupUngrouped undoes each selected layer's last
    // grouping.
    Q_INVOKABLE void setLayerGroupState(int state);
    Q_INVOKABLE void lockingSelectedLayers(bool locking);
    Q_INVOKABLE bool selectedLayersIsLock() const;
    int selectedLayersSize() const { return selectedLayers.size(); }
    QSizeF minSelectionSize() const { return m_minSelectionSize; }
    bool isSelectedTextLayer() const;
    bool isSelectedAnimatedLayer() const;
    bool isSelectedAnimatedLayerLooped() const;
    Q_INVOKABLE bool isSelectedGalleryLayer() const;
    Q_INVOKABLE bool isSelectedSquareShape() const;
    // Whether an unselected layer is opaque at the point above every selected layer.
    Q_INVOKABLE bool hasLayersAboveSelection(QPointF point) const;
    // The selection (bottom first when several) and the frame rectangle, for the tests.
    const QList<QPointer<ImageLayer>>& selection() const { return selectedLayers; }
    QRectF selectionFrame() const { return selectionRect; }

    // --- Transforms and arrangement (paintcanvas_transforms.cpp) ---

    // One move or resize step of the selection to the frame rectangle `newRect`.
    Q_INVOKABLE void updateSelectedLayersRect(QRectF newRect);
    // One rotation step by `angle` degrees (a difference) about `center`.
    Q_INVOKABLE void rotateSelectedLayersRect(double angle, QPointF center);
    // Records the transform made since the last call as one undo state.
    Q_INVOKABLE void endTransform();
    Q_INVOKABLE void selectedLayersChangeZ(bool toFront);
    Q_INVOKABLE void mirrorSelectedLayers();
    // The first selected layer's picture; null when nothing is selected.
    Q_INVOKABLE QImage selectedLayer() const;
    // Puts an edited picture back into the first selected layer, keeping its scale.
    Q_INVOKABLE void replaceSelectedLayer(QImage image);
    // The image editor's hand-over: the first selected layer's picture, that layer being the one
    // the edit belongs to, whatever is selected when it ends; null when nothing is selected.
    Q_INVOKABLE QImage editSelectedLayer();
    // Puts the edited picture into the layer the edit began on, found by its own identity, so an
    // undo or redo that built the page's layers anew meanwhile does not lose it; nothing when that
    // layer is not on the page (deleted, or an undo went back before it). The main window puts the
    // edit in before the page changes to another spread.
    Q_INVOKABLE void replaceEditedLayer(QImage image);
    bool isTransformPending() const { return transformPending; }

private:
    // The union of the selected layers' rotated boxes; empty when nothing is selected.
    QRect selectedLayersBounds() const;
    void replaceLayerImage(ImageLayer* layer, const QImage& image);
    // The layer takes the picture, keeping its scale, as one undo step.
    void applyLayerImage(ImageLayer* layer, const QImage& image);
    // The layer the image editor works on: its identity, which an undo or redo keeps; none is 0.
    quint64 editedLayerId = 0;

public:
    // --- Duplicate, copy, paste, delete (paintcanvas_clipboard.cpp) ---

    // 1 while the clipboard holds a layer, else 0.
    int layersCopied() const { return copiedLayers.isEmpty() ? 0 : 1; }
    // Independent clones of the layers, in order, grouped among themselves; they look and play like
    // their sources but are not locked.
    QList<QPointer<ImageLayer>> layersCopy(QList<QPointer<ImageLayer>>& layersList);
    // Fills `newLayers` (emptied first, its layers not deleted) with clones of every layer of the
    // spread, locking included: the book model's copy of a spread.
    void makeLayersCopy(QList<QPointer<ImageLayer>>& newLayers);
    // The clipboard becomes clones of the selection (empty when nothing is selected).
    Q_INVOKABLE void copyLayers();
    // Puts clones of the clipboard on top, where the copied layers lay; the clipboard keeps its own.
    Q_INVOKABLE void pasteLayers();
    Q_INVOKABLE void clearCopiedLayers();
    // Clones of the selection, each directly above its source, shifted by a quarter of the
    // selection's box toward the middle of the page; they become the selection.
    Q_INVOKABLE void duplicateSelectedLayers();
    Q_INVOKABLE void deleteSelectedLayers();
    // Saves the selection as a PNG in the picture library's "Сохраненное" folder under a name of
    // its own (the local time, numbered when that name is taken). False when nothing was saved.
    Q_INVOKABLE bool saveSelectedLayersAsImage();

signals:
    void layersCopiedChanged();

public:
    // --- Undo and redo (paintcanvas_history.cpp) ---

    // One undo (`back`) or redo step: the layers are rebuilt from the state the history arrives at.
    Q_INVOKABLE void historyAction(bool back);

    // --- Layer buttons and animations (paintcanvas_animations.cpp) ---

    // Layer ids are indexes into the layer list; an id outside it finds nothing and changes nothing.
    // The layer whose play button lies under the point, unless an opaque layer above covers it; -1.
    Q_INVOKABLE int getPressedPlayButtonId(int x, int y) const;
    // The animated layer whose rectangle holds the point, unless an opaque layer above covers it; -1.
    Q_INVOKABLE int getPressedAnimationId(int x, int y) const;
    // The play button of a gallery, video or link layer, the whole rectangle of an animated layer,
    // an empty rectangle otherwise.
    Q_INVOKABLE QRectF getPlayButtonRect(int id) const;
    Q_INVOKABLE void pressPlayButton(int id, bool state);
    // Opens what the layer's button stands for (video player, browser, gallery viewer).
    Q_INVOKABLE void pressLayerButton(int id);
    Q_INVOKABLE QList<QString> getGalleryFiles(int id) const;
    // A touch on an animated layer: held, it plays while pressed; `afterClick` plays it once.
    Q_INVOKABLE void pressAnimation(int id, bool state, bool afterClick);
    Q_INVOKABLE void pressSelectedAnimation(bool state, bool afterClick);
    // Toggles looping of the one selected animated layer.
    Q_INVOKABLE void turnAnimationLooped();
    Q_INVOKABLE void updateGalleryImage();

public:
    // --- Shape, fill, colour picker and compass (paintcanvas_tools.cpp) ---

    void setFilledShape(bool filled) { filledShape = filled; }
    // Takes the shape kind from a shape icon's URL: "qrc:/files/palette/shapes/arrow1.svg" gives
    // "arrow1".
    void setSelectedShape(QString id);
    void setLineWidth(int width);
    // The direction of the eight (every 45 degrees) nearest to start->p, as long as start->p.
    static QPoint snapTo45(QPoint start, QPoint p);
    // Adds the shape the stroke recogniser found: type 0 a triangle from its corners, 1 a rectangle
    // and 2 an ellipse from their box; `canvasTopLeft` is the canvas's corner in the recogniser's
    // coordinates. Anything else adds nothing.
    Q_INVOKABLE void createShapeFromAI(int type, QVariantList shape, QPoint canvasTopLeft);
    // One step of a compass arc about `center` from `oldPoint` to `drawPoint`; the first call of an
    // arc only starts it.
    Q_INVOKABLE void compassPaint(QPointF center, QPointF drawPoint, QPointF oldPoint);
    // Ends one arc and commits it: the arcs of one series share one layer.
    Q_INVOKABLE void compassPaintStop();
    // Ends the series: its layer is cropped to the arcs.
    Q_INVOKABLE void compassPaintEnd();

signals:
    void lineWidthChanged(int lineWidth);

private:
    struct ShapeSnap
    {
        QPointer<ImageLayer> layer;
        QPoint point;
    };
    bool stepsBy45() const;
    void snapToAnchor(QPoint& point);
    void previewShape(QPoint p, QImage& picture, QPoint start);
    void commitShape(QPoint p, QPoint start);
    void fillAt(QPoint p);
    void fillBackgroundAt(QPoint p);
    void pickColorAt(QPoint p);

    QList<ShapeSnap> shapePoints;
    // Background fills waiting for their grab of the page.
    QList<QSharedPointer<QQuickItemGrabResult>> pendingFills;

signals:
    void openVideoPlayer(int videoLayerId);
    void sendVideoLink(QString url);
    void openBrowserAndSendLink(QString url);
    void openGallery(QList<QString> list);

public:
    // --- Inserting pictures, galleries and grabs (paintcanvas_inserting.cpp) ---

    // Every picture file of the list, and the pictures directly in every folder of it, becomes a
    // layer of its own (a GIF named in lower case an animated one), each with its own undo state;
    // the new layers become the selection. Unreadable files add nothing and are named in one
    // copyingErrored() per call.
    Q_INVOKABLE void addImages(QList<QUrl> list);
    // All pictures of the list become one gallery layer in the middle; nothing is selected. With a
    // gallery holder set, the layer shows the book's own copies of the pictures, so that what it shows
    // is what the next save writes whatever becomes of the files; a picture that cannot be held is
    // left out and named in one copyingErrored() per call, and nothing is added when none is held.
    Q_INVOKABLE void addGallery(QList<QUrl> list);
    // Makes the book's own copy of a picture put into a gallery: answers the path the gallery is to
    // show, or "" with `error` set to the reason.
    using GalleryHolder = std::function<QString(const QString& source, QString& error)>;
    void setGalleryHolder(GalleryHolder holder) { galleryHolder = std::move(holder); }
    // The per-file step of addImages(): adds, centres and records one layer for `path`.
    void addImageFile(QString path, QRect& dirtyRect, QList<QPointer<ImageLayer>>& added);
    // Where a media file is copied in the temporary video folder: its own name, or "_copy" put
    // before the suffix until the name is free.
    QString getCopyPath(QString sourcePath);
    // Whether the temporary video folder's files plus `addedBytes` stay below the folder's limit.
    bool checkVideoSizeLimit(qint64 addedBytes);

public slots:
    // The grabbed picture, cut to `roi` when it is not empty and then mirrored when asked, cropped
    // to its opaque part; placed at `pos`, or in the middle when `pos` is the null point.
    void addScreenshot(QQuickItemGrabResult* result, QRectF roi = QRectF(), QPoint pos = QPoint(),
                       bool isMirrored = false);
    // The desktop pixels under `roi` become a selected layer in the middle.
    void takeDesktopScreenshot(QRectF roi);

signals:
    void copyingErrored(QString copyError);

private:
    GalleryHolder galleryHolder;
    // The first steps of every insertion: empty selection (the frame hidden when `hideFrame`),
    // selection mode on, the open drawing layer finished.
    void beginInsertion(bool hideFrame);
    // Moves a layer whose rectangle starts at the origin into the middle of the canvas.
    void centreLayer(ImageLayer* layer);
    void addInsertedToSelection(ImageLayer* layer);
    // What the pictures of the spread on the canvas take decoded.
    qint64 decodedLayerBytes() const;
    QString pendingOpenError;

public:
    // --- Long decodes the user waits for (paintcanvas_decoding.cpp) ---

    // True from 200 ms into a decode that waitForDecoding() runs until its end: the main window
    // holds its busy popup meanwhile.
    Q_PROPERTY(bool decoding READ isDecoding NOTIFY decodingChanged)
    bool isDecoding() const { return m_decoding; }
    // Runs `work` on the global thread pool and returns once it has ended. Meanwhile the calling
    // thread's event loop runs, so the window keeps drawing and its timers keep firing; user input
    // waits until the end, so nothing the user does acts on a half-made state. Called off the GUI
    // thread, or with no application, `work` runs at once on the calling thread.
    void waitForDecoding(const std::function<void()>& work);

signals:
    void decodingChanged();

private:
    void setDecoding(bool decoding);
    bool m_decoding = false;
    int decodesWaiting = 0;

public:
    // --- Videos, links and QR codes (paintcanvas_media.cpp) ---

    // Percentage of the running video copy, for the busy popup; read from the copier on a timer.
    Q_PROPERTY(int videoCopyProgress READ videoCopyProgress NOTIFY videoCopyProgressChanged)
    int videoCopyProgress() const { return m_videoCopyProgress; }
    // Copies the chosen video into the temporary video folder; when the copy is there,
    // createVideoThumbnail() asks the preview player for its still. Refused while a copy runs.
    Q_INVOKABLE void addVideo(QString url);
    // The still has arrived: a selected video layer for the copy named by `fileName` (path or URL;
    // the layer keeps the file name only) in the middle.
    Q_INVOKABLE void addVideoLayer(QImage thumbnail, QString fileName);
    // The preview player could not give a still of the copy: the insertion ends with the copy
    // error, and the copy goes unless a layer uses it.
    Q_INVOKABLE void videoThumbnailFailed(QString fileName);
    // A link layer for the plain text of the rich text, when it is an http or https address.
    // False when the text is refused as an address (the entry keeps it to be corrected).
    Q_INVOKABLE bool addLink(QString url);
    // A framed QR code of the plain text of the rich text, as a plain picture layer.
    Q_INVOKABLE void addQRImage(QString htmlText);

public slots:
    void errorCopying();
    void finishedCopying();
    void startCopying();

signals:
    void createVideoThumbnail(QUrl filePath);
    void videoLayerAdded();
    void videoCopyProgressChanged();

private:
    bool isInVideoDir(QString fileName);
    // The ready hand-over of a video or link layer: its one undo state.
    void onMediaLayerReady(ImageLayer* layer);
    void readCopyProgress();

    class VideoCopier* videoCopier = nullptr;
    bool copyErrorReported = false;
    int m_videoCopyProgress = 0;
    QTimer copyProgressTimer;

public:
    // --- Text layers (paintcanvas_text.cpp) ---

    // Addressed by the layer's id string (its uuid with braces). Used by the text window.
    void addTextLayer(QString htmlText, QTextDocument* document, QRectF roi, QString layerId, double conentY);

public slots:
    // Renders the document and keeps the part the editor showed as a new text layer, or as the new
    // content of the text layer `layerId`. An empty document removes the layer `layerId` and adds
    // nothing new. One undo state per call that changes something.
    void addTextLayer(QString htmlText, QQuickTextDocument* textDocument, QRectF roi, QString layerId, double conentY);
    // Shows a hidden text layer again (an edit abandoned unchanged).
    void showTextLayer(QString layerId);
    // Hides the one selected text layer and asks for the text window over it.
    void selectedLayersDoubleClick();

signals:
    void showTextWindow(QString text, QString id, QRectF size, double rotation, double contentY);

public:
    void paint(QPainter* painter) override;
    void componentComplete() override;

public slots:
    void setColor(QColor color);
    void setBrushSize(double brushSize);
    void setGalleryDir(QUrl galleryDir);
    void setGridEnabled(bool gridEnabled);
    void setReaderMode(bool isReaderMode);
    void setNumberingDisplay(bool numberingDisplay);
    void setCurrentIndex(int index);
    void setBackground(QUrl path, int galleryCoverId);
    void updateCover(QUrl path, int galleryCoverId);
    void installMemorizedCustomBackground();
    void resetMemorizedCustomBackground();
    void clearSlide(bool addToHistory);
    void clearSlide() { clearSlide(true); }
    void setActiveTool(QString id);
    void setBrushFromFile(QString path, double minSize, double maxSize);

signals:
    void backgroundImageSet(QUrl path, int galleryCoverId);
    // A custom background picture that could not be read or saved; the background is unchanged.
    void backgroundErrored(QString error);
    void historyChanged();
    void galleryDirChanged(QUrl galleryDir);
    void gridEnabledChanged(bool gridEnabled);
    void numberingDisplayChanged();
    void maxSelectionSizeChanged();
    void isMemorizedCustomBackgroundChanged();
    void startPrintSlides();
    void startPrintPdf(QUrl outPath, bool printOnlyCurrentPage);
    void startPrintPdfAsBook(QUrl outPath);
    void startSaveAsImage(QUrl outPath, bool printOnlyCurrentPage);
    void layersSelected(QRectF bbox, double angle);
    void layerGroupStateChanged();
    void selectedLayersSizeChanged();
    void minSelectionSizeChanged();
    void selectionModeChanged(bool mode);
    void selectedLayerChanged();
    void selectedLayerLoopedChanged();
    void colorChanged(QColor newColor);
    void brushSizeChanged(double brushSize);
    void touchHold(QPointF pos);
    void touchNumChanged(int touchNum);
    void touchPosChanged(int touchId, QPointF newPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    // Input taken away mid-stroke (another item grabbed it, the window lost it, the platform
    // cancelled the touch): what was drawn so far is committed as a release would commit it.
    void mouseUngrabEvent() override;
    void touchUngrabEvent() override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    friend class TouchStroke;

    // Spread hand-over and backgrounds (paintcanvas.cpp).
    QSize canvasSize() const;
    static Ruler* findRuler(QQuickItem* item);
    void loadBuiltInBackground(int galleryCoverId);
    void composeCustomBackground(const QImage& fitted);
    bool saveCustomBackground(const QImage& fitted);
    // The picture of `url` fitted into the canvas (aspect kept); null when it cannot be read.
    QImage fittedToCanvas(const QUrl& url);

    // Selection hooks used by the hand-over; the selection code fills them in.
    void refreshSelection();

    // Strokes (paintcanvas_strokes.cpp).
    void newDrawingLayer();
    void closeDrawingLayer();
    void commitStroke(QImage& picture, QPointer<ImageLayer> target);
    void setBrushRadiusFor(double size);
    QPoint snapped(QPoint p, bool strokeIsSnapped) const;
    bool rulerEnabled() const;
    void leaveSelectionMode();
    // `timestamp` is the touch event's, in milliseconds of the device's clock.
    void touchPressed(const QTouchEvent::TouchPoint& point, QSize size, ulong timestamp);
    void touchMoved(const QTouchEvent::TouchPoint& point, ulong timestamp);
    void touchReleased(const QTouchEvent::TouchPoint& point, ulong timestamp);
    // Commits the mouse stroke, its brush brought to rest on the stroke's last point first.
    void finishMouseStroke();
    // Commits the finger's stroke (unless the tool is the picker, the fill or the shape), its brush
    // brought to rest on the finger's last point first, and drops its entry.
    void finishTouchStroke(int id);
    void cancelTouchStrokes();

    // Painting (paintcanvas_painting.cpp).
    void paintLayerStack(QPainter* painter);
    bool anyStrokeInProgress() const;
    // Changes whenever anything paint() shows changes, except the live strokes, which ask for their
    // own repaints.
    size_t shownStateKey() const;
    void repaintIfChanged();
    // A look at the shown state a moment from now (repaintTimer), repainting when it changed.
    void scheduleRepaintCheck();

    // Eraser (paintcanvas_eraser.cpp).
    void rebuildEraserStamp(double size);
    void eraserDab(QPoint q, QImage& picture, QRect& dirty, QPoint& last);
    void eraserSegment(QPoint p, QImage& picture, QRect& dirty, QPoint& last);
    void commitEraser(QImage& picture);
    // False when the layer is left alone (a gallery).
    bool eraseInLayer(QImage& picture, ImageLayer* layer);

    // The mouse stroke is in progress. Every finger's stroke lives in its entry of `touchStrokes`.
    bool strokeActive = false;
    // Where the mouse stroke last was: a shape ends there, also when the release never comes.
    QPoint mouseStrokeEnd;
    bool compassActive = false;
    QList<QPointer<ImageLayer>> layerList;
    QList<QPointer<ImageLayer>> selectedLayers;
    QList<QPointer<ImageLayer>> copiedLayers;
    QImage strokeImage;
    QRect strokeDirtyRect;
    QImage compassImage;
    QMap<int, QSharedPointer<TouchStroke>> touchStrokes;
    QImage eraserStamp;
    QPoint lastPoint;
    double m_brushSize = 50;
    double minBrushRadius = 0;
    double maxBrushRadius = 0;
    QColor m_color = Qt::black;
    QImage m_backgroundImage;
    QUrl m_backgroundUrl;
    bool eraserActive = false;
    bool selectionMode = false;
    bool filledShape = false;
    QRectF selectionRect;
    QString m_activeTool;
    QString selectedShape;
    QSizeF m_minSelectionSize = QSizeF(100, 100);
    QSizeF m_maxSelectionSize = QSizeF(100, 100);
    ShapeDrawer shapePreview;
    QPointer<Ruler> ruler;
    ActionHistory history;
    QUrl m_galleryDir;
    bool transformPending = false;
    QPointer<ImageLayer> compassLayer;
    int lineWidth = 1;
    QSharedPointer<MPHandler> brushEngine;
    QByteArray brushFileData;
    int m_slideId = 0;
    int m_currentIndex = 0;
    bool strokeSnapped = false;
    bool m_gridEnabled = false;
    bool m_isReaderMode = false;
    bool m_numberingDisplay = true;
    QImage memorizedBackground;
    QTimer repaintTimer;
    size_t lastShownKey = 0;
    // The layers below the open drawing layer, flattened, and their key (see paintLayerStack()).
    QImage belowOpenLayer;
    size_t belowOpenLayerKey = 0;
    // The key of those layers at the previous paint.
    size_t lastStackKey = 0;
};
