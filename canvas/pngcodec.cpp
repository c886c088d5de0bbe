#include "pngcodec.h"

#include <csetjmp>
#include <cstring>
#include <limits>
#include <png.h>
#include <vector>

namespace PngCodec {

namespace {

// Level 3 without a row filter packs drawings on a transparent page (most layers) as small as Qt's
// writer does at its default level with adaptive filtering, in about a fifth of the time; opaque
// photographs come out larger. Pictures up to kSmallPicture pixels, where the time is negligible, are
// written with libpng's defaults (level 6, adaptive filtering), as Qt's writer writes them.
constexpr int kZlibLevel = 3;
constexpr int kRowFilter = PNG_FILTER_NONE;
constexpr qint64 kSmallPicture = 256 * 256;
// Ancillary chunks a decoder keeps in memory (text, profiles) stay small; the pixels are not bounded
// by this.
constexpr png_alloc_size_t kChunkLimit = 1 << 20;

quint32 bigEndian32(const uchar* bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

void onError(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

void appendOutput(png_structp png, png_bytep data, png_size_t length)
{
    // No exception may cross libpng's C frames: an append that fails (no memory, or past the largest
    // byte array) ends the encoding as libpng's own errors do, once nothing of it is left in this
    // frame.
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    bool appended = false;
    if (length <= png_size_t(std::numeric_limits<int>::max() - out->size())) {
        try {
            out->append(reinterpret_cast<const char*>(data), int(length));
            appended = true;
        } catch (...) {
            appended = false;
        }
    }
    if (!appended)
        png_error(png, "output too large");
}

void flushOutput(png_structp) {}

struct Input
{
    const uchar* data;
    size_t size;
    size_t at;
};

void readInput(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<Input*>(png_get_io_ptr(png));
    if (length > input->size - input->at)
        png_error(png, "truncated");
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

// The libpng calls of one encoding. Nothing with a destructor lives in this frame, so the jump of
// an error leaves nothing behind; the output and the rows belong to the caller.
bool encodeRows(const QImage& picture, bool alpha, QByteArray* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendOutput, flushOutput);
    if (qint64(picture.width()) * picture.height() > kSmallPicture) {
        png_set_compression_level(png, kZlibLevel);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kRowFilter);
    }
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    // The picture's resolution, as Qt's reader and writer keep it.
    if (picture.dotsPerMeterX() > 0 && picture.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(picture.dotsPerMeterX()), png_uint_32(picture.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The rows are 32-bit ARGB words: B, G, R, A in memory on little-endian machines.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    if (!alpha)
        png_set_filler(png, 0, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    for (int y = 0; y < picture.height(); ++y)
        png_write_row(png, picture.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The libpng calls of one decoding, into `picture` (made here once the header is checked).
bool decodeRows(const QByteArray& file, int maxSide, qint64 maxPixels, QImage* picture, std::vector<png_bytep>* rows)
{
    Input input{reinterpret_cast<const uchar*>(file.constData()), size_t(file.size()), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, readInput);
    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_set_chunk_malloc_max(png, kChunkLimit);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || qint64(width) * qint64(height) > maxPixels)
        png_error(png, "too large");
    const int colorType = png_get_color_type(png, info);
    expandToEightBitRgb(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(png);
    png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");

    *picture = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture->isNull())
        png_error(png, "out of memory");
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = picture->scanLine(int(y));
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_uint_32 xPerMeter = 0;
    png_uint_32 yPerMeter = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xPerMeter, &yPerMeter, &unit) && unit == PNG_RESOLUTION_METER && xPerMeter > 0 &&
        yPerMeter > 0 && xPerMeter <= 0x7fffffff && yPerMeter <= 0x7fffffff) {
        picture->setDotsPerMeterX(int(xPerMeter));
        picture->setDotsPerMeterY(int(yPerMeter));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

void expandToEightBitRgb(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
}

QByteArray encode(const QImage& picture)
{
    if (picture.isNull())
        return QByteArray();
    const bool alpha = picture.hasAlphaChannel();
    // Straight alpha as PNG stores it; the conversion shares the picture when it is in that form.
    const QImage rows = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray out;
    out.reserve(int(qMin<qint64>(qint64(rows.sizeInBytes()) / 8 + 1024, 64 << 20)));
    if (rows.isNull() || !encodeRows(rows, alpha, &out))
        return QByteArray();
    return out;
}

QSize headerSize(const QByteArray& png)
{
    static const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 + 8 + 13)
        return QSize();
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    if (std::memcmp(bytes, signature, 8) != 0 || bigEndian32(bytes + 8) != 13 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return QSize();
    const quint32 width = bigEndian32(bytes + 16);
    const quint32 height = bigEndian32(bytes + 20);
    if (width > 0x7fffffff || height > 0x7fffffff)
        return QSize();
    return QSize(int(width), int(height));
}

QImage decode(const QByteArray& png, int maxSide, qint64 maxPixels)
{
    const QSize size = headerSize(png);
    if (!size.isValid() || size.isEmpty() || size.width() > maxSide || size.height() > maxSide ||
        qint64(size.width()) * size.height() > maxPixels)
        return QImage();
    QImage picture;
    std::vector<png_bytep> rows;
    if (!decodeRows(png, maxSide, maxPixels, &picture, &rows))
        return QImage();
    // In place: the picture is not shared, so no second full-size copy is made.
    picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

} // namespace PngCodec
