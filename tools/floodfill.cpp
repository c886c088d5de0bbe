#include "floodfill.h"

#include <QPainter>

#include <vector>

namespace {

// A pixel matches the seed value when it equals it or when the squared differences of its four
// channels add up to at most the squared tolerance. The channel test costs less than a hash look-up
// of earlier answers would, so every pixel is tested directly.
class Matcher
{
public:
    Matcher(QRgb seed, int tolerance)
        : seed(seed), a(qAlpha(seed)), r(qRed(seed)), g(qGreen(seed)), b(qBlue(seed)),
          limit(static_cast<qint64>(double(tolerance) * double(tolerance)))
    {
    }

    bool operator()(QRgb v) const
    {
        if (v == seed)
            return true;
        const int da = qAlpha(v) - a;
        const int dr = qRed(v) - r;
        const int dg = qGreen(v) - g;
        const int db = qBlue(v) - b;
        return qint64(da * da + dr * dr + dg * dg + db * db) <= limit;
    }

private:
    QRgb seed;
    int a, r, g, b;
    qint64 limit;
};

// The source's pixels as 32-bit values, in the form `QImage::pixel` reports them.
QImage scanlineSource(const QImage& source)
{
    switch (source.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return source;
    default:
        break;
    }
    const bool premultiplied = source.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
    return source.convertToFormat(premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
}

// One entry of the seed list: a point of the region whose span is not filled yet. The pixels from x
// to `knownRight` are already known to match; `parentY`, `parentLeft` and `parentRight` give the
// filled span the seed was found from (none for the first seed), whose pixels need no second look.
struct Seed
{
    int x;
    int y;
    int knownRight;
    int parentY;
    int parentLeft;
    int parentRight;
};

// Scan-line fill with a first-in, first-out seed list. The mask holds `paint` on every pixel of the
// region and 0 elsewhere; `paint` is never 0, so a mask pixel equal to it marks a span already
// filled. Returns a null picture when there is nothing to draw.
QImage regionMask(const QImage& picture, QPoint seed, QRgb color, int tolerance)
{
    // A colour without alpha draws nothing in either composition.
    if (qAlpha(color) == 0 || !picture.rect().contains(seed))
        return {};

    const QImage source = scanlineSource(picture);
    const int width = source.width();
    const int height = source.height();
    const auto sourceRow = [&source](int y) { return reinterpret_cast<const QRgb*>(source.constScanLine(y)); };

    const Matcher matches(sourceRow(seed.y())[seed.x()], tolerance);
    // Held premultiplied, the form the painter would convert the colour to anyway.
    const QRgb paint = qPremultiply(color);

    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return {};
    mask.fill(0);
    const auto maskRow = [&mask](int y) { return reinterpret_cast<QRgb*>(mask.scanLine(y)); };

    std::vector<Seed> seeds{{seed.x(), seed.y(), seed.x(), -1, 0, -1}};

    // Each run of matching, unfilled pixels of row y between left and right gets one seed, at its
    // left end.
    const auto seedRuns = [&](int y, int left, int right, int parentY, int parentLeft, int parentRight) {
        const QRgb* row = sourceRow(y);
        const QRgb* filled = maskRow(y);
        const auto open = [&](int x) { return filled[x] != paint && matches(row[x]); };
        int x = left;
        while (x <= right) {
            while (x <= right && !open(x))
                ++x;
            if (x > right)
                break;
            const int start = x;
            while (x <= right && open(x))
                ++x;
            seeds.push_back({start, y, x - 1, parentY, parentLeft, parentRight});
        }
    };

    for (size_t next = 0; next < seeds.size(); ++next) {
        const Seed current = seeds[next];
        const int y = current.y;
        QRgb* filledRow = maskRow(y);
        if (filledRow[current.x] == paint)
            continue;

        const QRgb* row = sourceRow(y);
        int left = current.x;
        while (left > 0 && matches(row[left - 1]))
            --left;
        int right = current.knownRight;
        while (right + 1 < width && matches(row[right + 1]))
            ++right;
        std::fill(filledRow + left, filledRow + right + 1, paint);

        for (const int neighbour : {y - 1, y + 1}) {
            if (neighbour < 0 || neighbour >= height)
                continue;
            if (neighbour != current.parentY) {
                seedRuns(neighbour, left, right, y, left, right);
                continue;
            }
            // The parent span is filled: only the parts of this span beyond it can reach new pixels.
            seedRuns(neighbour, left, std::min(right, current.parentLeft - 1), y, left, right);
            seedRuns(neighbour, std::max(left, current.parentRight + 1), right, y, left, right);
        }
    }
    return mask;
}

void drawRegion(const QImage& source, QPaintDevice* target, QPoint seed, QRgb color, int tolerance,
                QPainter::CompositionMode mode)
{
    if (!target)
        return;
    // The mask is complete, and the source released, before the painter opens the target: the two
    // may be one picture.
    const QImage mask = regionMask(source, seed, color, tolerance);
    if (mask.isNull())
        return;
    QPainter painter(target);
    painter.setCompositionMode(mode);
    painter.drawImage(0, 0, mask);
}

} // namespace

void FloodFill::fill(const QImage& source, QPaintDevice* target, QPoint seed, QRgb color, int tolerance)
{
    drawRegion(source, target, seed, color, tolerance, QPainter::CompositionMode_SourceOver);
}

void FloodFill::erase(const QImage& source, QPaintDevice* target, QPoint seed, QRgb color, int tolerance)
{
    drawRegion(source, target, seed, color, tolerance, QPainter::CompositionMode_DestinationOut);
}
