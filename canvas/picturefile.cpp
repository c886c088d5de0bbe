#include "picturefile.h"

#include "localurl.h"
#include "openablefile.h"
#include "pngcodec.h"

#include <QFile>
#include <QImageReader>

#include <csetjmp>
#include <png.h>
#include <vector>

namespace PictureFile {

namespace {

// A PNG fitted row by row holds one source row and one row of sums: its sides may be far larger than
// a picture held whole, its pixel count is bounded only so that a hostile file cannot keep a pool
// thread busy for minutes.
constexpr png_uint_32 kMaxStreamedSide = 1 << 17;
constexpr qint64 kMaxStreamedPixels = qint64(1) << 31;
constexpr png_alloc_size_t kChunkLimit = 1 << 20;

enum class Streamed
{
    Done,
    Interlaced,
    Failed
};

// Each picture pixel averages at most this many source rows and columns: a few samples per side
// make a sharp picture at the size it is shown, and the sums cost little beside the decoding itself.
constexpr int kSamplesPerSide = 4;

// What one streamed fitting works in; owned by the caller, so that the jump of a libpng error leaves
// nothing with a destructor behind in the frame it leaves.
struct Work
{
    QFile* file = nullptr;
    QSize box;
    QImage* out = nullptr;
    std::vector<png_byte> row;
    std::vector<quint64> sums;
    std::vector<quint32> counts;
    // The source columns that are summed, and the picture column each goes to.
    std::vector<int> sampledColumns;
    std::vector<int> targetColumns;
};

void onError(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

void readFile(png_structp png, png_bytep out, png_size_t length)
{
    auto* work = static_cast<Work*>(png_get_io_ptr(png));
    if (work->file->read(reinterpret_cast<char*>(out), qint64(length)) != qint64(length))
        png_error(png, "truncated");
}

// Writes the averaged row of sums into the picture's row `y` and empties the sums.
void flushRow(Work& work, int y)
{
    auto* target = reinterpret_cast<QRgb*>(work.out->scanLine(y));
    const int width = work.out->width();
    for (int x = 0; x < width; ++x) {
        const quint64 n = work.counts[size_t(x)];
        quint64* sum = &work.sums[size_t(x) * 4];
        if (n == 0) {
            target[x] = 0;
            continue;
        }
        // The sums are of premultiplied components times 255, so a transparent pixel adds no colour.
        const uint alpha = uint(sum[3] / n);
        const uint red = uint(sum[0] / (255 * n));
        const uint green = uint(sum[1] / (255 * n));
        const uint blue = uint(sum[2] / (255 * n));
        target[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        sum[0] = sum[1] = sum[2] = sum[3] = 0;
        work.counts[size_t(x)] = 0;
    }
}

// The first source row or column of each target one's share, and the step between its samples.
int sampleStep(qint64 source, qint64 target)
{
    return int(qMax<qint64>(1, source / target / kSamplesPerSide));
}

// The PNG in `work.file` averaged into a picture fitted into `work.box`, one source row at a time.
// An interlaced file is not streamed: its rows are complete only after the last pass.
Streamed streamFitted(Work& work)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return Streamed::Failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Streamed::Failed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Streamed::Failed;
    }
    png_set_read_fn(png, &work, readFile);
    png_set_user_limits(png, kMaxStreamedSide, kMaxStreamedSide);
    png_set_chunk_malloc_max(png, kChunkLimit);
    // A damaged checksum costs a pixel or two of what is only shown, never a failure; not checking
    // it saves a pass over every decoded byte.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || qint64(width) * qint64(height) > kMaxStreamedPixels)
        png_error(png, "too large");
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Streamed::Interlaced;
    }
    PngCodec::expandToEightBitRgb(png, info);
    png_read_update_info(png, info);
    // Bytes R, G, B and, with an alpha channel, A.
    const int channels = png_get_channels(png, info);
    if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != size_t(width) * size_t(channels))
        png_error(png, "unexpected row size");

    QSize target = QSize(int(width), int(height));
    if (target.width() > work.box.width() || target.height() > work.box.height())
        target = target.scaled(work.box, Qt::KeepAspectRatio);
    target = target.expandedTo(QSize(1, 1));
    *work.out = QImage(target, QImage::Format_ARGB32_Premultiplied);
    if (work.out->isNull())
        png_error(png, "out of memory");
    work.row.resize(size_t(width) * size_t(channels));
    work.sums.assign(size_t(target.width()) * 4, 0);
    work.counts.assign(size_t(target.width()), 0);
    const int columnStep = sampleStep(width, target.width());
    const int rowStep = sampleStep(height, target.height());
    work.sampledColumns.clear();
    work.targetColumns.clear();
    for (png_uint_32 x = 0; x < width; x += png_uint_32(columnStep)) {
        work.sampledColumns.push_back(int(x));
        work.targetColumns.push_back(int(qint64(x) * target.width() / qint64(width)));
    }

    int currentRow = 0;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, work.row.data(), nullptr);
        const int targetRow = int(qint64(y) * target.height() / qint64(height));
        if (targetRow != currentRow) {
            flushRow(work, currentRow);
            currentRow = targetRow;
        }
        if (y % png_uint_32(rowStep) != 0)
            continue;
        const png_byte* row = work.row.data();
        for (size_t i = 0; i < work.sampledColumns.size(); ++i) {
            const png_byte* pixel = row + size_t(work.sampledColumns[i]) * size_t(channels);
            const quint64 alpha = channels == 4 ? pixel[3] : 255;
            quint64* sum = &work.sums[size_t(work.targetColumns[i]) * 4];
            sum[0] += pixel[0] * alpha;
            sum[1] += pixel[1] * alpha;
            sum[2] += pixel[2] * alpha;
            sum[3] += alpha;
            ++work.counts[size_t(work.targetColumns[i])];
        }
    }
    flushRow(work, currentRow);
    png_destroy_read_struct(&png, &info, nullptr);
    return Streamed::Done;
}

bool isReadable(const QString& path)
{
    return path.startsWith(QLatin1String(":/")) ? QFile::exists(path) : isOpenableFile(path);
}

QImage premultiplied(QImage picture)
{
    if (picture.isNull() || picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    // Opaque 32-bit pixels (0xffRRGGBB) are premultiplied already: no second full-size copy is made.
    if (picture.format() == QImage::Format_RGB32 && picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied))
        return picture;
    picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

} // namespace

qint64 decodedBytes(const QSize& size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
}

QString pathOf(const QUrl& url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return LocalUrl::toPath(url);
}

QSize size(const QString& path)
{
    if (path.isEmpty() || !isReadable(path))
        return QSize();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return QSize();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

QImage fitted(const QString& path, const QSize& box)
{
    if (path.isEmpty() || box.isEmpty() || !isReadable(path))
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return QImage();
    // The stored size is fitted before the picture is turned upright, so a turned picture is fitted
    // into the turned box.
    const QSize turnedBox = reader.transformation() & QImageIOHandler::TransformationRotate90 ? box.transposed() : box;
    const bool larger = stored.width() > turnedBox.width() || stored.height() > turnedBox.height();
    const QSize target = larger ? stored.scaled(turnedBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : stored;
    const QByteArray format = reader.format();

    if (format == "png" && larger) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        QImage picture;
        Work work;
        work.file = &file;
        work.box = turnedBox;
        work.out = &picture;
        const Streamed streamed = streamFitted(work);
        if (streamed == Streamed::Done)
            return picture;
        if (streamed == Streamed::Failed)
            return QImage();
        // An interlaced file is decoded whole, within the budget, below.
    } else if ((format == "jpeg" || format == "svg") && larger) {
        // These decoders produce the smaller picture themselves.
        reader.setScaledSize(target);
        return premultiplied(reader.read());
    }

    if (decodedBytes(stored) > budget)
        return QImage();
    QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
    if (larger) {
        const QSize shown = picture.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        picture = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return premultiplied(std::move(picture));
}

QImage whole(const QString& path, qint64 limit)
{
    if (path.isEmpty() || !isReadable(path))
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || decodedBytes(stored) > limit)
        return QImage();
    return premultiplied(reader.read());
}

} // namespace PictureFile
