#include "veskimage.h"

#include "floodfill.h"

#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

const QRgb kRemovalMask = qRgba(0x00, 0x64, 0x00, 0xff);
const int kRemovalTolerance = 15;

bool fuzzyEqual(double a, double b)
{
    return qFuzzyCompare(a, b);
}

// A path as QML hands it over: a plain path, a local-file URL or a resource URL.
QString readablePath(const QString& path)
{
    const QUrl url(path);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return path;
}

double meanLuminance(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += 0.2126 * qRed(line[x]) + 0.7152 * qGreen(line[x]) + 0.0722 * qBlue(line[x]);
    }
    return sum / (double(image.width()) * image.height());
}

int contrasted(int c, double mean, double contrast)
{
    return std::clamp(int(std::trunc((c - mean) * contrast + c)), 0, 255);
}

// The threads of the bands: a pool of the editor's own, one thread short of the processors, so that
// a bake leaves one to the window and shares no places with other background work.
QThreadPool* bandPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    }
    return pool;
}

// Runs `work(top, bottom)` over the rows of a picture: at once for a small picture (the viewer's
// copy on every repaint), in bands on the band pool for a large one. Every pixel is worked on its
// own, so the bands give the same result as one pass.
template <typename Work>
void inBands(const QImage& image, Work work)
{
    const int kPixelsPerBand = 1 << 20;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels <= kPixelsPerBand) {
        work(0, image.height());
        return;
    }
    const int rows = std::max(1, int(kPixelsPerBand / std::max(1, image.width())));
    QSemaphore done;
    int bands = 0;
    for (int top = 0; top < image.height(); top += rows, ++bands) {
        const int bottom = std::min(image.height(), top + rows);
        bandPool()->start([&work, &done, top, bottom] {
            work(top, bottom);
            done.release();
        });
    }
    done.acquire(bands);
}

// One thread that waits for background bakes; the pipeline itself runs in bands on the band pool.
// It belongs to the application, not to an item, so that an editor going away never waits for its
// bake.
QThreadPool* bakePool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        // The band pool is made here, on the GUI thread, where the application that owns it lives.
        bandPool();
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

} // namespace

// ---- History --------------------------------------------------------------------------------------

void History::push(const ImageAdjustments& adjustments, const QImage& picture, bool verticalMirror,
                   bool horizontalMirror)
{
    if (m_index + 1 < m_entries.size())
        truncate(m_index + 1);

    HistoryEntry entry;
    entry.verticalMirror = verticalMirror;
    entry.horizontalMirror = horizontalMirror;
    entry.adjustments = adjustments;
    if (m_index >= 0 && (picture.isNull() || pictureOf(current()) == picture)) {
        entry.image = current().image;
    } else {
        m_images.append(picture);
        entry.image = m_images.size() - 1;
    }
    m_entries.append(entry);
    m_index = m_entries.size() - 1;
    emit historyChanged();
}

void History::truncate(int n)
{
    while (m_entries.size() > std::max(n, 0)) {
        const int image = m_entries.takeLast().image;
        const bool shared = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                        [image](const HistoryEntry& e) { return e.image == image; });
        if (shared || image < 0 || image >= m_images.size())
            continue;
        m_images.removeAt(image);
        for (HistoryEntry& e : m_entries) {
            if (e.image > image)
                --e.image;
        }
    }
    emit historyChanged();
}

void History::moveTo(int index)
{
    m_index = index;
    emit historyChanged();
}

// ---- VeskImage ------------------------------------------------------------------------------------

VeskImage::VeskImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    connect(&m_history, &History::historyChanged, this, &VeskImage::historyChanged);
    connect(&m_bakeWatcher, &QFutureWatcher<QImage>::finished, this, &VeskImage::deliverBake);
    connect(&m_previewWatcher, &QFutureWatcher<QImage>::finished, this, &VeskImage::takePreview);
}

QImage VeskImage::process(const QImage& picture, const ImageAdjustments& adjustments, bool verticalMirror,
                          bool horizontalMirror)
{
    if (picture.isNull())
        return QImage();
    if (adjustments.isNeutral() && !verticalMirror && !horizontalMirror)
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (verticalMirror || horizontalMirror)
        image = image.mirrored(horizontalMirror, verticalMirror);
    if (adjustments.isNeutral())
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const bool hsv = adjustments.brightness != 0 || adjustments.saturation != 0 || adjustments.hue != 0;
    const bool contrast = adjustments.contrast != 0;
    const double mean = contrast ? meanLuminance(image) : 0;

    // Detached here, once: the bands write into their own rows of the one picture.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    inBands(image, [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
            for (int x = 0; x < width; ++x) {
                QRgb pixel = line[x];
                const int a = qAlpha(pixel);
                if (a == 0)
                    continue;
                if (hsv) {
                    QColor colour = QColor::fromRgba(pixel);
                    qreal h, s, v;
                    colour.getHsvF(&h, &s, &v);
                    const qreal v2 = adjustments.brightness != 0 ? std::clamp(v + adjustments.brightness, 0.0, 1.0) : v;
                    const qreal s2 = adjustments.saturation != 0 ? std::clamp(s + adjustments.saturation, 0.0, 1.0) : s;
                    const qreal h2 = adjustments.hue != 0 ? std::clamp(h + adjustments.hue, 0.0, 1.0) : h;
                    if (!(fuzzyEqual(h2, h) && fuzzyEqual(s2, s) && fuzzyEqual(v2, v))) {
                        // The pixel keeps its own alpha: a soft edge stays soft.
                        colour.setHsvF(h2, s2, v2, colour.alphaF());
                        pixel = colour.rgba();
                    }
                }
                int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
                if (contrast) {
                    r = contrasted(r, mean, adjustments.contrast);
                    g = contrasted(g, mean, adjustments.contrast);
                    b = contrasted(b, mean, adjustments.contrast);
                }
                const int alpha = qRound(std::max(0.0, a / 255.0 - adjustments.alpha) * 255.0);
                line[x] = qRgba(r, g, b, alpha);
            }
        }
    });
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage VeskImage::sourceImage() const
{
    if (m_history.entries().isEmpty())
        return QImage();
    // Shared, not copied: whoever changes it detaches a picture of its own.
    return m_history.pictureOf(m_history.entries().first());
}

QRect VeskImage::shownRect() const
{
    if (m_picture.isNull())
        return QRect();
    const QSize item{int(width()), int(height())};
    const QSize shown =
        m_picture.size().scaled(item, m_preserveAspectRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    const QPoint offset(int(std::floor(width() / 2 - shown.width() / 2)),
                        int(std::floor(height() / 2 - shown.height() / 2)));
    return QRect(offset, shown);
}

QRect VeskImage::unmirrored(const QRect& shown) const
{
    QRect r = shown;
    if (m_horizontalMirror)
        r.moveLeft(m_picture.width() - shown.x() - shown.width());
    if (m_verticalMirror)
        r.moveTop(m_picture.height() - shown.y() - shown.height());
    return r;
}

VeskImage::PreviewKey VeskImage::previewKey() const
{
    return {m_picture.cacheKey(), QSize(int(width()), int(height())), m_preserveAspectRatio};
}

bool VeskImage::scaledPictureReady()
{
    // Past this many pixels smooth scaling takes long enough to stall the window.
    const qint64 kLargePicture = 1 << 22;
    const PreviewKey key = previewKey();
    if (!m_scaled.isNull() && m_scaledKey == key)
        return true;
    const Qt::AspectRatioMode mode = m_preserveAspectRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio;
    if (qint64(m_picture.width()) * m_picture.height() <= kLargePicture) {
        m_scaled = m_picture.scaled(key.item, mode, Qt::SmoothTransformation);
        m_scaledKey = key;
        return true;
    }
    if (m_previewWatcher.isRunning())
        return false;
    m_pendingKey = key;
    const QImage picture = m_picture;
    m_previewWatcher.setFuture(
        QtConcurrent::run([picture, key, mode] { return picture.scaled(key.item, mode, Qt::SmoothTransformation); }));
    emit preparingChanged();
    return false;
}

void VeskImage::takePreview()
{
    // A preview of a picture or size that has changed meanwhile is dropped; the next paint asks for
    // the right one.
    if (m_pendingKey == previewKey()) {
        m_scaled = m_previewWatcher.result();
        m_scaledKey = m_pendingKey;
    }
    emit preparingChanged();
    refresh();
}

void VeskImage::refresh()
{
    polish();
    update();
}

void VeskImage::updatePolish()
{
    if (!m_picture.isNull() && int(width()) > 0 && int(height()) > 0)
        scaledPictureReady();
}

void VeskImage::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void VeskImage::paint(QPainter* painter)
{
    // The viewer's copy is made on the GUI thread before the frame; one made for another picture or
    // size is not shown.
    if (m_picture.isNull() || int(width()) <= 0 || int(height()) <= 0 || m_scaled.isNull() ||
        !(m_scaledKey == previewKey()))
        return;
    const QImage result = process(m_scaled, m_adjustments, m_verticalMirror, m_horizontalMirror);
    const QPoint offset(int(std::floor(width() / 2 - result.width() / 2)),
                        int(std::floor(height() / 2 - result.height() / 2)));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(offset, result);
    m_paintOffset = offset;
}

void VeskImage::record(const QImage& picture)
{
    m_history.push(m_adjustments, picture, m_verticalMirror, m_horizontalMirror);
}

void VeskImage::setSource(QString path)
{
    if (path == m_source)
        return;
    m_source = path;
    // The editor holds the picture whole, as a layer does: a file beyond the decoding budget of a
    // spread (1 GiB at 4 bytes a pixel) is not read, its size known before anything is decoded.
    constexpr qint64 decodingBudget = qint64(1) << 30;
    QImageReader reader(readablePath(path));
    const QSize stored = reader.size();
    const bool withinBudget = stored.isValid() && qint64(stored.width()) * stored.height() * 4 <= decodingBudget;
    m_given = withinBudget ? reader.read() : QImage();
    m_picture = m_given.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    record(m_picture);
    m_sourceSize = m_picture.size();
    refresh();
    emit sourceChanged();
    emit sourceSizeChanged();
}

void VeskImage::setSourceImage(QImage image)
{
    if (!m_history.entries().isEmpty()) {
        // The same picture given again; no pixel of a large picture is compared.
        const QImage& first = m_history.pictureOf(m_history.entries().first());
        if (!first.isNull() && first.cacheKey() == image.cacheKey())
            return;
    }
    m_given = image;
    m_picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    record(m_picture);
    m_sourceSize = m_picture.size();
    refresh();
    emit sourceImageChanged();
    emit sourceSizeChanged();
}

void VeskImage::setVerticalMirror(bool mirror)
{
    if (mirror == m_verticalMirror)
        return;
    m_verticalMirror = mirror;
    record(QImage());
    refresh();
    emit verticalMirrorChanged();
}

void VeskImage::setHorizontalMirror(bool mirror)
{
    if (mirror == m_horizontalMirror)
        return;
    m_horizontalMirror = mirror;
    record(QImage());
    refresh();
    emit horizontalMirrorChanged();
}

void VeskImage::setAdjustment(double& stored, double value)
{
    if (fuzzyEqual(stored, value))
        return;
    stored = value;
    refresh();
}

void VeskImage::setBrightness(double value)
{
    if (value < -1 || value > 1)
        return;
    setAdjustment(m_adjustments.brightness, value);
}

void VeskImage::setAlpha(double value)
{
    if (value < 0 || value > 1)
        return;
    setAdjustment(m_adjustments.alpha, value);
}

void VeskImage::setSaturation(double value)
{
    setAdjustment(m_adjustments.saturation, value);
}

void VeskImage::setContrast(double value)
{
    setAdjustment(m_adjustments.contrast, value);
}

void VeskImage::setHue(double value)
{
    setAdjustment(m_adjustments.hue, value);
}

void VeskImage::setRecordSize(QSizeF size)
{
    m_recordSize = size;
    emit recordSizeChanged();
}

void VeskImage::setPreserveAspectRatio(bool preserve)
{
    m_preserveAspectRatio = preserve;
    refresh();
    emit preserveAspectRatioChanged(preserve);
}

void VeskImage::setTouchable(bool touchable)
{
    m_touchable = touchable;
    emit touchableChanged(touchable);
}

void VeskImage::setBitmapCursor(QString path)
{
    if (path == m_bitmapCursor)
        return;
    m_bitmapCursor = path;
    // The item's own cursor: it shows over the picture only and needs no application-wide override
    // that would have to be taken back.
    if (path.isEmpty()) {
        unsetCursor();
    } else {
        const QPixmap pixmap(readablePath(path));
        setCursor(pixmap.isNull() ? QCursor(Qt::CrossCursor) : QCursor(pixmap, 0, 0));
    }
    emit bitmapCursorChanged();
}

void VeskImage::handleReleased()
{
    if (m_history.entries().isEmpty() || m_history.index() < 0)
        return;
    if (m_history.current().adjustments != m_adjustments)
        record(QImage());
}

void VeskImage::historyAction(bool back)
{
    const int next = m_history.index() + (back ? -1 : 1);
    if (next < 0 || next >= m_history.entries().size()) {
        refresh();
        return;
    }
    const ImageAdjustments before = m_adjustments;
    const HistoryEntry entry = m_history.entries().at(next);
    m_adjustments = entry.adjustments;
    m_picture = m_history.pictureOf(entry);
    m_verticalMirror = entry.verticalMirror;
    m_horizontalMirror = entry.horizontalMirror;
    m_history.moveTo(next);

    if (before.brightness != m_adjustments.brightness)
        emit brightnessChanged(m_adjustments.brightness);
    else if (before.alpha != m_adjustments.alpha)
        emit alphaChanged(m_adjustments.alpha);
    else if (before.saturation != m_adjustments.saturation)
        emit saturationChanged(m_adjustments.saturation);
    else if (before.contrast != m_adjustments.contrast)
        emit contrastChanged(m_adjustments.contrast);
    else if (before.hue != m_adjustments.hue)
        emit hueChanged(m_adjustments.hue);
    refresh();
}

void VeskImage::byDefault()
{
    const bool loaded = !m_history.entries().isEmpty();
    m_picture = loaded ? m_history.pictureOf(m_history.entries().first()) : QImage();
    if (loaded) {
        m_history.setIndex(0);
        m_history.truncate(1);
    }
    m_adjustments = ImageAdjustments();
    m_verticalMirror = false;
    m_horizontalMirror = false;
    refresh();
    emit alphaChanged(0);
    emit verticalMirrorChanged();
    emit horizontalMirrorChanged();
    emit brightnessChanged(0);
    emit saturationChanged(0);
    emit contrastChanged(0);
    emit hueChanged(0);
}

void VeskImage::crop(QRect aCropViewer)
{
    const QRect shown = shownRect();
    if (shown.isEmpty())
        return;
    const double sx = double(m_picture.width()) / shown.width();
    const double sy = double(m_picture.height()) / shown.height();
    const QRectF area((aCropViewer.x() - shown.x()) * sx, (aCropViewer.y() - shown.y()) * sy, aCropViewer.width() * sx,
                      aCropViewer.height() * sy);
    // Only the part of the frame over the picture counts; a frame wholly in the letterbox margin
    // covers nothing, and clamping its edges one by one would turn it into a sliver at the border.
    const QRectF over = area.normalized().intersected(QRectF(QPointF(0, 0), QSizeF(m_picture.size())));
    if (over.isEmpty())
        return;
    const QRect part = unmirrored(over.toRect().intersected(m_picture.rect()));
    if (part.isEmpty())
        return;
    m_picture = m_picture.copy(part);
    record(m_picture);
    refresh();
}

void VeskImage::removeColor(QPoint point)
{
    const QRect shown = shownRect();
    if (!shown.isEmpty()) {
        const QPoint p = point - shown.topLeft();
        int x = int(std::floor(double(p.x()) * m_picture.width() / shown.width()));
        int y = int(std::floor(double(p.y()) * m_picture.height() / shown.height()));
        if (p.x() >= 0 && p.y() >= 0 && x < m_picture.width() && y < m_picture.height()) {
            // The click names a pixel of the picture as shown; mirrors are undone to find it.
            if (m_horizontalMirror)
                x = m_picture.width() - 1 - x;
            if (m_verticalMirror)
                y = m_picture.height() - 1 - y;
            QImage result = m_picture;
            FloodFill::erase(m_picture, &result, QPoint(x, y), kRemovalMask, kRemovalTolerance);
            m_picture = result;
            record(m_picture);
            refresh();
            return;
        }
    }
    qDebug() << "get out";
}

bool VeskImage::isPristine() const
{
    if (m_history.entries().isEmpty() || m_given.isNull())
        return false;
    return m_picture.cacheKey() == m_history.pictureOf(m_history.entries().first()).cacheKey() &&
           m_adjustments.isNeutral() && !m_verticalMirror && !m_horizontalMirror;
}

QImage VeskImage::bake()
{
    const QImage result =
        isPristine() ? m_given : process(m_picture, m_adjustments, m_verticalMirror, m_horizontalMirror);
    empty();
    return result;
}

void VeskImage::bakeInBackground()
{
    if (isBaking())
        return;
    if (isPristine()) {
        // Nothing to work on: the result is the loaded picture, brought as a background result is.
        const QImage given = m_given;
        empty();
        m_bakePending = true;
        emit bakingChanged();
        m_bakeWatcher.setFuture(QtConcurrent::run(bakePool(), [given] { return given; }));
        return;
    }
    const QImage picture = m_picture;
    const ImageAdjustments adjustments = m_adjustments;
    const bool verticalMirror = m_verticalMirror;
    const bool horizontalMirror = m_horizontalMirror;
    empty();
    m_bakePending = true;
    emit bakingChanged();
    m_bakeWatcher.setFuture(
        QtConcurrent::run(bakePool(), [=] { return process(picture, adjustments, verticalMirror, horizontalMirror); }));
}

void VeskImage::waitForBake()
{
    if (!m_bakePending)
        return;
    m_bakeWatcher.waitForFinished();
    deliverBake();
}

void VeskImage::deliverBake()
{
    // The watcher's own signal after waitForBake() brought the result finds nothing to bring. The
    // future is asked, not the watcher, which learns of the end only through the event loop.
    const QFuture<QImage> bake = m_bakeWatcher.future();
    if (!m_bakePending || !bake.isFinished())
        return;
    m_bakePending = false;
    const QImage result = bake.result();
    emit bakingChanged();
    emit baked(result);
}

void VeskImage::empty()
{
    m_picture = QImage();
    m_given = QImage();
    m_scaled = QImage();
    m_source.clear();
    if (!m_history.entries().isEmpty()) {
        m_history.setIndex(-1);
        m_history.truncate(0);
    }
    refresh();
}
