// Construction, the spread hand-over with the book model, and the spread background.

#include "paintcanvas.h"

#include "localurl.h"
#include "mphandler.h"
#include "pathsingleton.h"
#include "picturefile.h"
#include "ruler.h"
#include "touchstroke.h"

#include <QPainter>

PaintCanvas::PaintCanvas(QQuickItem* parent) : QQuickPaintedItem(parent), history(this)
{
    brushEngine = QSharedPointer<MPHandler>::create(QSize(100, 100));
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptTouchEvents(true);
    connect(&history, &ActionHistory::historyChanged, this, &PaintCanvas::historyChanged);

    memorizedBackground = QImage();
    setNumberingDisplay(true);

    // The timer runs only after a notice that what is shown may have changed, never at rest: it
    // gathers the notices of a moment into one look at the shown state.
    repaintTimer.setInterval(50);
    repaintTimer.setSingleShot(true);
    connect(&repaintTimer, &QTimer::timeout, this, &PaintCanvas::repaintIfChanged);
    // Every edit asks for its own repaint; a look after each recorded state is a safety net for one
    // that asked for too small an area.
    connect(&history, &ActionHistory::historyChanged, this, &PaintCanvas::scheduleRepaintCheck);
    connect(LayerNotices::instance(), &LayerNotices::appearanceChanged, this, [this](ImageLayer* layer) {
        if (layerList.contains(layer))
            scheduleRepaintCheck();
    });
}

void PaintCanvas::scheduleRepaintCheck()
{
    if (!repaintTimer.isActive())
        repaintTimer.start();
}

PaintCanvas::~PaintCanvas()
{
    setAnimationsActive(false);
    repaintTimer.stop();
    touchStrokes.clear();
    // The canvas owns the layers it shows and its clipboard's clones; deleting them ends their
    // claims on media files before the history's copies go.
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (layer)
            delete layer.data();
    }
    for (const QPointer<ImageLayer>& layer : qAsConst(copiedLayers)) {
        if (layer)
            delete layer.data();
    }
}

void PaintCanvas::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_maxSelectionSize = QSizeF(1.5 * width(), 1.5 * height());
    emit maxSelectionSizeChanged();

    // The main window declares the one ruler as a descendant of the canvas under this name.
    ruler = findRuler(this);
    brushEngine->setSurfaceSize(canvasSize());
}

Ruler* PaintCanvas::findRuler(QQuickItem* item)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QLatin1String("pageruler")) {
            if (auto* found = qobject_cast<Ruler*>(child))
                return found;
        }
        if (Ruler* found = findRuler(child))
            return found;
    }
    return nullptr;
}

QSize PaintCanvas::canvasSize() const
{
    return size().toSize();
}

bool PaintCanvas::isHistoryBack() const
{
    return history.canUndo();
}

bool PaintCanvas::isHistoryForward() const
{
    return history.canRedo();
}

void PaintCanvas::setGalleryDir(QUrl galleryDir)
{
    if (galleryDir == m_galleryDir)
        return;
    m_galleryDir = galleryDir;
    emit galleryDirChanged(galleryDir);
}

void PaintCanvas::setGridEnabled(bool gridEnabled)
{
    if (gridEnabled == m_gridEnabled)
        return;
    m_gridEnabled = gridEnabled;
    update();
    emit gridEnabledChanged(gridEnabled);
}

void PaintCanvas::setReaderMode(bool isReaderMode)
{
    // The reader repaints the canvas itself when it switches; the page behind it follows.
    m_isReaderMode = isReaderMode;
    scheduleRepaintCheck();
}

void PaintCanvas::setNumberingDisplay(bool numberingDisplay)
{
    m_numberingDisplay = numberingDisplay;
    scheduleRepaintCheck();
    emit numberingDisplayChanged();
}

void PaintCanvas::setCurrentIndex(int index)
{
    // The cover mark and the page numbers follow the index.
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    update();
}

void PaintCanvas::loadSlide(QList<QPointer<ImageLayer>>& layers, QUrl backgroundUrl, int slideId, int backgroundId)
{
    m_slideId = slideId;
    closeDrawingLayer();
    history.clear();
    updateCover(backgroundUrl, backgroundId);
    selectedLayers.clear();
    refreshSelection();
    // The outgoing layers wait off the canvas: they keep no drawn pictures there.
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (layer && !layers.contains(layer))
            layer->releasePaintCache();
    }
    layerList = layers;
    update();
    setAnimationsActive(true);
    history.record(layerList);
}

void PaintCanvas::clearSlide(bool addToHistory)
{
    if (selectionMode) {
        selectedLayers.clear();
        refreshSelection();
    }
    for (const QPointer<ImageLayer>& layer : qAsConst(layerList)) {
        if (layer)
            delete layer.data();
    }
    layerList.clear();
    compassPaintEnd();
    update();
    if (addToHistory)
        history.record(layerList);
}

void PaintCanvas::loadBuiltInBackground(int galleryCoverId)
{
    m_backgroundUrl = PathSingleton::instance()->getCoverUrl(galleryCoverId);
    const QImage picture(LocalUrl::toPath(m_backgroundUrl));
    // A solid colour covers the whole page; its picture's own aspect would leave bands.
    const bool colour = galleryCoverId >= PathSingleton::instance()->getFirstColorId();
    m_backgroundImage = picture.isNull()
                            ? QImage()
                            : picture.scaled(canvasSize(), colour ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
}

QImage PaintCanvas::fittedToCanvas(const QUrl& url)
{
    // Decoded no larger than the page shows it, whatever the file's own size; a large file takes a
    // while, which the window sits out drawing.
    const QString path = PictureFile::pathOf(url);
    const QSize box = canvasSize();
    QImage fitted;
    waitForDecoding([&fitted, path, box] { fitted = PictureFile::fitted(path, box); });
    // A smaller picture is enlarged to the page, as it always was.
    if (!fitted.isNull() && fitted.width() != box.width() && fitted.height() != box.height())
        fitted = fitted.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return fitted;
}

void PaintCanvas::composeCustomBackground(const QImage& fitted)
{
    // Always a white page of the canvas's own size, whatever was shown before: a picture fitted with
    // its aspect kept would leave the previous background's bands uncovered.
    m_backgroundImage = QImage(canvasSize(), QImage::Format_ARGB32_Premultiplied);
    m_backgroundImage.fill(Qt::white);
    QPainter painter(&m_backgroundImage);
    painter.drawImage(
        QPoint((m_backgroundImage.width() - fitted.width()) / 2, (m_backgroundImage.height() - fitted.height()) / 2),
        fitted);
}

bool PaintCanvas::saveCustomBackground(const QImage& fitted)
{
    const QImage previousImage = m_backgroundImage;
    const QUrl previousUrl = m_backgroundUrl;
    composeCustomBackground(fitted);
    const QString folder = LocalUrl::toPath(PathSingleton::instance()->getTmpCoverDirUrl());
    const QString file = folder + QStringLiteral("/background_") + QString::number(m_slideId) + QStringLiteral(".jpg");
    // The book keeps only what is on disk: a background that could not be written is not set.
    if (!folder.isEmpty() && m_backgroundImage.save(file)) {
        m_backgroundUrl = LocalUrl::fromPath(file);
        return true;
    }
    m_backgroundImage = previousImage;
    m_backgroundUrl = previousUrl;
    emit backgroundErrored(QStringLiteral("Не удалось сохранить изображение фона"));
    return false;
}

void PaintCanvas::setBackground(QUrl path, int galleryCoverId)
{
    if (galleryCoverId == -1) {
        const QImage fitted = fittedToCanvas(path);
        if (fitted.isNull()) {
            emit backgroundErrored(QStringLiteral("Не удалось открыть изображение"));
            return;
        }
        if (!saveCustomBackground(fitted))
            return;
        if (m_slideId != 1) {
            memorizedBackground = fitted;
            emit isMemorizedCustomBackgroundChanged();
        }
    } else {
        loadBuiltInBackground(galleryCoverId);
    }
    emit backgroundImageSet(m_backgroundUrl, galleryCoverId);
    update();
}

void PaintCanvas::updateCover(QUrl path, int galleryCoverId)
{
    if (galleryCoverId == -1) {
        m_backgroundUrl = path;
        // A picture that cannot be read leaves the page white; its file stays as it is, for the save.
        const QImage fitted = fittedToCanvas(path);
        if (fitted.isNull()) {
            m_backgroundImage = QImage();
            emit backgroundErrored(QStringLiteral("Не удалось открыть изображение фона"));
        } else {
            composeCustomBackground(fitted);
        }
    } else {
        loadBuiltInBackground(galleryCoverId);
    }
    update();
}

void PaintCanvas::installMemorizedCustomBackground()
{
    if (memorizedBackground.isNull() || !saveCustomBackground(memorizedBackground))
        return;
    emit backgroundImageSet(m_backgroundUrl, -1);
    update();
}

void PaintCanvas::resetMemorizedCustomBackground()
{
    memorizedBackground = QImage();
    emit isMemorizedCustomBackgroundChanged();
}

void PaintCanvas::keyPressEvent(QKeyEvent*)
{
    // A key press that reaches the canvas goes no further.
}
