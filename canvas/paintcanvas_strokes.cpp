// Tool and brush settings, mouse and touch input, the open drawing layer and the brush commit.

#include "mphandler.h"
#include "paintcanvas.h"
#include "ruler.h"
#include "touchstroke.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>

namespace {

const char kPencilBrush[] = ":/brushes/quorvel/2B_pencil.myb";
const int kLogRadiusSetting = 3;

bool isTool(const QString& tool, const char* id)
{
    return tool == QLatin1String(id);
}

// Converted first so that each scan line can be read as 32-bit pixels. Stops at the first pixel
// that is not fully transparent; a null picture has no rows and counts as unpainted.
bool hasPaint(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

void PaintCanvas::setBrushRadiusFor(double size)
{
    const float low = float(minBrushRadius);
    const float high = float(maxBrushRadius);
    float radius = (high - low) * ((float(size) - 1.f) / 99.f) + low;
    // Sizes outside 1 to 100 are held at the ends of the range, whichever limit is the larger.
    // With a positive range this also keeps the logarithm defined: size 0 would otherwise fall
    // below the minimum.
    radius = std::min(std::max(radius, std::min(low, high)), std::max(low, high));
    brushEngine->setBrushValue(kLogRadiusSetting, std::log(radius));
}

// If the file cannot be opened, the previous brush, its bytes and its radius range all stay in
// force.
void PaintCanvas::setBrushFromFile(QString path, double minSize, double maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo() << "error load" << path;
        return;
    }
    // Kept after loading because every new finger loads the same brush into an engine of its own,
    // in touchPressed.
    brushFileData = file.readAll();
    brushEngine->loadBrush(brushFileData);
    minBrushRadius = minSize;
    maxBrushRadius = maxSize;
    // Must follow the two limits, since the current size is mapped through them.
    setBrushRadiusFor(m_brushSize);
    if (ruler)
        ruler->setToolWidth(0);
}

// Does nothing outside selection mode, so tool and colour changes can call it freely without
// refreshing the selection each time.
void PaintCanvas::leaveSelectionMode()
{
    if (!selectionMode)
        return;
    selectionMode = false;
    selectedLayers.clear();
    refreshSelection();
    emit selectionModeChanged(false);
}

void PaintCanvas::setActiveTool(QString id)
{
    // Compared with the old tool, so it has to run before m_activeTool changes. Choosing the
    // pencil again while it is active does not reload its brush.
    if (isTool(id, "pencil") && !isTool(m_activeTool, "pencil"))
        setBrushFromFile(QString::fromLatin1(kPencilBrush), 0.2, 2);
    m_activeTool = id;
    leaveSelectionMode();
    eraserActive = isTool(id, "eraser");
    // The eraser always has a stamp of the current size, whatever happened to the size before.
    if (eraserActive)
        rebuildEraserStamp(m_brushSize);
    if (isTool(id, "shape"))
        closeDrawingLayer();
}

// The size goes to the eraser's stamp or to the brush radius, depending on the tool. Either way
// the open layer is closed, so the next brush stroke starts a new one.
void PaintCanvas::setBrushSize(double brushSize)
{
    m_brushSize = brushSize;
    if (eraserActive) {
        if (ruler)
            ruler->setToolWidth(brushSize);
        rebuildEraserStamp(brushSize);
    } else {
        setBrushRadiusFor(brushSize);
        if (ruler)
            ruler->setToolWidth(0);
    }
    closeDrawingLayer();
}

void PaintCanvas::setColor(QColor color)
{
    // The same colour again is no change: the open layer and the selection are left alone.
    if (color == m_color)
        return;
    closeDrawingLayer();
    m_color = color;
    leaveSelectionMode();
    brushEngine->setBrushColor(color);
}

// The index counts entries in the container's own order, so after a press or a release the same
// index can mean another finger. Outside 0 to size - 1 the result is -1.
int PaintCanvas::touchIdFromIndex(int index) const
{
    if (index < 0 || index >= touchStrokes.size())
        return -1;
    return (touchStrokes.constBegin() + index).key();
}

void PaintCanvas::newDrawingLayer()
{
    // The open drawing layer has to be the last in the list: closeDrawingLayer and commitStroke
    // look for it nowhere else.
    layerList.append(QPointer<ImageLayer>(new ImageLayer(canvasSize(), nullptr)));
}

void PaintCanvas::closeDrawingLayer()
{
    if (!layerList.isEmpty() && layerList.last() && !layerList.last()->isFinished())
        layerList.last()->finish(true);
    compassPaintEnd();
}

bool PaintCanvas::rulerEnabled() const
{
    return ruler && ruler->rulerEnabled();
}

// Whether a stroke follows the ruler is decided once, at its press, and passed in here. A snapped
// stroke therefore keeps to the edge even when the pointer strays, until the ruler is switched
// off.
QPoint PaintCanvas::snapped(QPoint p, bool strokeIsSnapped) const
{
    if (strokeIsSnapped && rulerEnabled())
        return ruler->snapToEdge(p).toPoint();
    return p;
}

// Merges a finished stroke into a layer and records one undo state for it. A null target means the
// last layer, which is created here if none is open; the eraser takes its own route before that.
void PaintCanvas::commitStroke(QImage& picture, QPointer<ImageLayer> target)
{
    if (eraserActive) {
        commitEraser(picture);
        return;
    }
    // A stroke that painted nothing (a tap some brushes leave no dot for) changes no layer and so
    // records no undo state.
    if (!hasPaint(picture)) {
        update();
        return;
    }
    if (layerList.isEmpty() || !layerList.last() || layerList.last()->isFinished())
        newDrawingLayer();
    ImageLayer* layer = target ? target.data() : layerList.last().data();
    {
        // The inner block ends the painter before the layer can be closed or recorded.
        QPainter painter(&layer->image());
        // The colour's alpha is applied to the stroke's picture as a whole, just as paint does for
        // the live stroke, so the look does not change at the commit.
        painter.setOpacity(m_color.alphaF());
        painter.drawImage(0, 0, picture);
    }
    if (isTool(m_activeTool, "shape"))
        closeDrawingLayer();
    if (layerList.last())
        layerList.last()->renewUuid();
    if (target)
        target->renewUuid();
    history.record(layerList);
    update();
}

void PaintCanvas::mousePressEvent(QMouseEvent* event)
{
    forceActiveFocus();
    if (event->button() == Qt::LeftButton) {
        // The colour picker and the fill act on the press alone and come before the selection
        // check, so they work in selection mode too and start no stroke.
        if (isTool(m_activeTool, "color_picker")) {
            pickColorAt(event->pos());
            return;
        }
        if (isTool(m_activeTool, "fill")) {
            fillAt(event->pos());
            return;
        }
        if (selectionMode)
            return;
        // A stroke whose release never came is kept before the new one starts.
        if (strokeActive)
            finishMouseStroke();
        strokeImage = QImage(int(width()), int(height()), QImage::Format_ARGB32_Premultiplied);
        strokeImage.fill(Qt::transparent);
        lastPoint = event->pos();
        // Set at the press as well, so a shape released without a move has an end point.
        mouseStrokeEnd = event->pos();
        strokeActive = true;
        strokeDirtyRect = QRect();

        QPoint p = event->pos();
        // The eraser is never snapped to the ruler.
        if (!eraserActive && rulerEnabled()) {
            strokeSnapped = ruler->isNear(p);
            p = snapped(p, strokeSnapped);
        }
        // A shape only notes its start here; strokeActive is already set, so moves preview it and
        // the end of the stroke commits it.
        if (isTool(m_activeTool, "shape")) {
            snapToAnchor(lastPoint);
            return;
        }
        if (eraserActive) {
            eraserDab(p, strokeImage, strokeDirtyRect, lastPoint);
        } else {
            // Whatever an earlier stroke left in the surface never reaches this one.
            brushEngine->clearSurface();
            brushEngine->startStroke();
            // The engine paints nothing for a stroke's first point, but the first move then paints
            // from the press point rather than from itself.
            brushEngine->strokeTo(p.x(), p.y(), event->timestamp());
        }
    } else if (event->button() == Qt::RightButton) {
        if (!selectionMode)
            emit touchHold(QPointF(event->pos()));
    }
}

void PaintCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !strokeActive || selectionMode)
        return;
    // Remembered because an ungrab brings no position, and a shape then ends at the last point
    // seen.
    mouseStrokeEnd = event->pos();
    if (isTool(m_activeTool, "shape")) {
        previewShape(event->pos(), strokeImage, lastPoint);
        return;
    }
    if (eraserActive) {
        eraserSegment(event->pos(), strokeImage, strokeDirtyRect, lastPoint);
        return;
    }
    const QPoint p = snapped(event->pos(), strokeSnapped);
    // The whole picture is fetched again, but only the rectangle the engine reports as changed is
    // repainted.
    const QRect changed = brushEngine->strokeTo(p.x(), p.y(), event->timestamp());
    strokeImage = brushEngine->renderImage();
    update(changed);
}

void PaintCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !strokeActive)
        return;
    if (selectionMode && (event->buttons() & Qt::LeftButton))
        return;
    finishMouseStroke();
}

void PaintCanvas::mouseUngrabEvent()
{
    // Also called after every release, when the stroke has already ended.
    if (strokeActive)
        finishMouseStroke();
}

// Shared by release, ungrab and a press that finds an old stroke still active, so an interrupted
// stroke is committed and not lost.
void PaintCanvas::finishMouseStroke()
{
    // Cleared first, so the ungrab that follows a release finds no stroke to finish again.
    strokeActive = false;
    if (!isTool(m_activeTool, "shape")) {
        if (!eraserActive) {
            brushEngine->endStroke();
            // The picture is taken after the stroke has ended and before the surface is cleared;
            // any other order would lose paint.
            strokeImage = brushEngine->renderImage();
            brushEngine->clearSurface();
        }
        commitStroke(strokeImage, QPointer<ImageLayer>());
    } else {
        commitShape(mouseStrokeEnd, lastPoint);
    }
    strokeImage = QImage();
    // The anchor points are shared by the mouse and all fingers, so they go only when the last
    // stroke is over.
    if (touchStrokes.isEmpty())
        shapePoints.clear();
    update();
}

void PaintCanvas::touchUngrabEvent()
{
    cancelTouchStrokes();
}

void PaintCanvas::cancelTouchStrokes()
{
    // Loops over a copy of the ids, since finishTouchStroke removes entries from the map.
    const QList<int> ids = touchStrokes.keys();
    for (int id : ids)
        finishTouchStroke(id);
}

// Sizes are compared in whole pixels, so going from 800.1 to 800.3 wide leaves the surface alone.
void PaintCanvas::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    // The mouse surface follows the item, so strokes reach every part of a canvas that grew.
    if (isComponentComplete() && newGeometry.size().toSize() != oldGeometry.size().toSize())
        brushEngine->setSurfaceSize(canvasSize());
}

void PaintCanvas::touchEvent(QTouchEvent* event)
{
    // A platform cancel comes without points: every finger's stroke ends as its release would end it.
    if (event->type() == QEvent::TouchCancel) {
        cancelTouchStrokes();
        event->accept();
        return;
    }
    if (selectionMode) {
        // Left unaccepted, so Qt can offer the touch to another item or turn it into mouse events.
        event->ignore();
        return;
    }
    const QSize size = canvasSize();
    for (const QTouchEvent::TouchPoint& point : event->touchPoints()) {
        switch (point.state()) {
        case Qt::TouchPointPressed:
            touchPressed(point, size, event->timestamp());
            break;
        case Qt::TouchPointMoved:
            touchMoved(point, event->timestamp());
            break;
        case Qt::TouchPointReleased:
            touchReleased(point, event->timestamp());
            break;
        default:
            break;
        }
    }
    event->accept();
}

void PaintCanvas::touchPressed(const QTouchEvent::TouchPoint& point, QSize size, ulong timestamp)
{
    const int id = point.id();
    // A press under an id still in use: the earlier stroke lost its release, and is kept all the same.
    if (touchStrokes.contains(id))
        finishTouchStroke(id);
    // Each finger has its own engine and picture, so several can draw at once without mixing their
    // strokes.
    auto touch = QSharedPointer<TouchStroke>::create(size, this);
    touch->engine->loadBrush(brushFileData);
    // The radius is copied from the mouse engine after the brush is loaded, so the value from the
    // brush file does not replace the chosen size.
    touch->engine->setBrushValue(kLogRadiusSetting, brushEngine->getBrushValue(kLogRadiusSetting));
    touch->engine->setBrushColor(m_color);
    // Stored before the early returns below, so a finger that picks or fills is counted too and is
    // removed again at its release.
    touchStrokes.insert(id, touch);
    emit touchNumChanged(touchNum());
    emit touchPosChanged(id, point.pos());

    touch->lastPoint = point.pos().toPoint();
    if (isTool(m_activeTool, "color_picker")) {
        pickColorAt(touch->lastPoint);
        return;
    }
    if (isTool(m_activeTool, "fill")) {
        fillAt(touch->lastPoint);
        return;
    }
    // Does double duty: still running at the release, it also marks the touch as a tap.
    touch->holdTimer.start();
    if (isTool(m_activeTool, "shape"))
        snapToAnchor(touch->lastPoint);
    // A finger erases nothing at its press, unlike the mouse; touchReleased makes the dab if the
    // touch stays a tap.
    if (isTool(m_activeTool, "shape") || eraserActive)
        return;
    if (rulerEnabled()) {
        touch->snapped = ruler->isNear(touch->lastPoint);
        touch->lastPoint = snapped(touch->lastPoint, touch->snapped);
    }
    touch->engine->clearSurface();
    touch->engine->startStroke();
    touch->engine->strokeTo(touch->lastPoint.x(), touch->lastPoint.y(), timestamp);
}

void PaintCanvas::touchMoved(const QTouchEvent::TouchPoint& point, ulong timestamp)
{
    if (isTool(m_activeTool, "color_picker") || isTool(m_activeTool, "fill"))
        return;
    const int id = point.id();
    const QSharedPointer<TouchStroke> touch = touchStrokes.value(id);
    if (!touch)
        return;
    emit touchPosChanged(id, point.pos());
    // Any move, however small, ends both the hold and the chance of a tap.
    if (touch->holdTimer.isActive())
        touch->holdTimer.stop();
    // Once the hold has fired, further moves of this finger draw nothing.
    if (touch->holdFired)
        return;
    if (isTool(m_activeTool, "shape")) {
        previewShape(point.pos().toPoint(), touch->image, touch->lastPoint);
        return;
    }
    if (eraserActive) {
        eraserSegment(point.pos().toPoint(), touch->image, touch->dirtyRect, touch->lastPoint);
        return;
    }
    const QPoint p = snapped(point.pos().toPoint(), touch->snapped);
    const QRect changed = touch->engine->strokeTo(p.x(), p.y(), timestamp);
    touch->image = touch->engine->renderImage();
    update(changed);
}

void PaintCanvas::touchReleased(const QTouchEvent::TouchPoint& point, ulong timestamp)
{
    const int id = point.id();
    const QSharedPointer<TouchStroke> touch = touchStrokes.value(id);
    if (!touch)
        return;
    const bool pickOrFill = isTool(m_activeTool, "color_picker") || isTool(m_activeTool, "fill");
    if (!pickOrFill) {
        if (touch->holdTimer.isActive()) {
            // A tap: neither moved nor held.
            const QPoint p = eraserActive ? touch->lastPoint : snapped(touch->lastPoint, touch->snapped);
            if (eraserActive) {
                eraserDab(p, touch->image, touch->dirtyRect, touch->lastPoint);
            } else if (!isTool(m_activeTool, "shape")) {
                touch->engine->strokeTo(p.x(), p.y(), timestamp);
                // The engine paints only between points, so a tap gets a second one a pixel right
                // and down: a tap at (40, 60) is drawn on to (41, 61). finishTouchStroke then
                // picks up the dot with the rest of the picture.
                update(touch->engine->strokeTo(p.x() + 1, p.y() + 1, timestamp));
            }
        }
        // A shape ends where its finger is lifted; a cancelled finger commits no shape.
        if (isTool(m_activeTool, "shape") && !touch->holdFired)
            commitShape(point.pos().toPoint(), touch->lastPoint);
    }
    finishTouchStroke(id);
}

// Ends one finger's stroke for a release, a cancel or a reused id. Brush and eraser strokes are
// committed here, each as a step of its own. Shapes are left out because touchReleased commits
// them, which is why a cancelled one disappears.
void PaintCanvas::finishTouchStroke(int id)
{
    const QSharedPointer<TouchStroke> touch = touchStrokes.value(id);
    if (!touch)
        return;
    touch->holdTimer.stop();
    const bool pickOrFill = isTool(m_activeTool, "color_picker") || isTool(m_activeTool, "fill");
    if (!pickOrFill && !isTool(m_activeTool, "shape")) {
        if (!eraserActive) {
            touch->engine->endStroke();
            touch->image = touch->engine->renderImage();
            touch->engine->clearSurface();
        }
        commitStroke(touch->image, QPointer<ImageLayer>());
    }
    // Removed only after the commit, and for picks and fills as well, so the finger count sent
    // below is already the new one.
    touchStrokes.remove(id);
    if (touchStrokes.isEmpty() && !strokeActive)
        shapePoints.clear();
    emit touchNumChanged(touchNum());
    // The finger's live picture goes.
    update();
}
