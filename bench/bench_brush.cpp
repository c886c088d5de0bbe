// The brush adapter's own cost: one 1,000-point stroke of the classic brush at radius 20, painted
// through MPHandler and through libmypaint directly on a plain tiled surface of the same size.
//
// The handler takes each point's engine time from the clock, and the classic brush lays dabs by
// time as well as by distance, so how much it paints depends on how fast it runs. The reference
// therefore replays the very engine calls the handler made in the same round: both paint the same
// dabs, and the difference is the adapter. Prints medians in milliseconds and ends with
// "ratio: X", the median over rounds of MPHandler's time / libmypaint's time.

#include "mphandler.h"
#include "mpsurface.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mypaint-brush.h>
#include <mypaint-tiled-surface.h>
#include <vector>

using StrokeFunction = int (*)(MyPaintBrush*, MyPaintSurface2*, float, float, float, float, float, double, float, float,
                               float);

static StrokeFunction engineStroke()
{
    static const auto engine =
        reinterpret_cast<StrokeFunction>(dlsym(RTLD_NEXT, "mypaint_brush_stroke_to_2_linearsRGB"));
    return engine;
}

// Engine times of the handler's stroke calls while recording.
static bool recording = false;
static std::vector<double> recordedSteps;

// Takes the handler's calls (this definition comes before libmypaint's) and forwards them.
int mypaint_brush_stroke_to_2_linearsRGB(MyPaintBrush* self, MyPaintSurface2* surface, float x, float y, float pressure,
                                         float xtilt, float ytilt, double dtime, float viewzoom, float viewrotation,
                                         float barrel_rotation)
{
    if (recording)
        recordedSteps.push_back(dtime);
    return engineStroke()(self, surface, x, y, pressure, xtilt, ytilt, dtime, viewzoom, viewrotation, barrel_rotation);
}

namespace {

const QSize surfaceSize(1920, 1080);
constexpr int pointCount = 1000;
constexpr int runs = 5;
constexpr int tileSize = 64;
constexpr int tileValues = tileSize * tileSize * 4;
const float logRadius = std::log(20.0f);
const QColor colour(40, 90, 200);

// The smallest surface libmypaint needs: zeroed tiles made on demand, nothing else.
struct ReferenceSurface
{
    MyPaintTiledSurface2 engine;
    int tilesWide;
    int tilesHigh;
    std::vector<uint16_t*> tiles;
    uint16_t* nullTile;
};

void referenceRequestStart(MyPaintTiledSurface2* engine, MyPaintTileRequest* request)
{
    auto* surface = reinterpret_cast<ReferenceSurface*>(engine);
    if (request->tx < 0 || request->ty < 0 || request->tx >= surface->tilesWide || request->ty >= surface->tilesHigh) {
        request->buffer = surface->nullTile;
        return;
    }
    uint16_t*& tile = surface->tiles[size_t(request->ty) * surface->tilesWide + request->tx];
    if (!tile)
        tile = static_cast<uint16_t*>(std::calloc(tileValues, sizeof(uint16_t)));
    request->buffer = tile;
}

void referenceRequestEnd(MyPaintTiledSurface2*, MyPaintTileRequest*) {}

QVector<QPointF> strokePoints()
{
    QVector<QPointF> points;
    for (int i = 0; i < pointCount; ++i) {
        const double t = double(i) / (pointCount - 1);
        points.append(QPointF(100 + 1700 * t, 540 + 300 * std::sin(t * 12)));
    }
    return points;
}

double paintThroughHandler(const QByteArray& brushFile, const QVector<QPointF>& points, double* renderMs,
                           int* tilesPainted)
{
    MPHandler handler(surfaceSize);
    handler.loadBrush(brushFile);
    handler.setBrushColor(colour);
    handler.setBrushValue(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, logRadius);

    recordedSteps.clear();
    recording = true;
    QElapsedTimer timer;
    timer.start();
    handler.startStroke();
    for (const QPointF& p : points)
        handler.strokeTo(float(p.x()), float(p.y()));
    const double strokeMs = timer.nsecsElapsed() / 1e6;
    recording = false;

    timer.restart();
    const QImage picture = handler.renderImage();
    *renderMs = timer.nsecsElapsed() / 1e6;
    *tilesPainted = picture.isNull() ? 0 : handler.surface().tiles.size();
    return strokeMs;
}

void initSurface(ReferenceSurface& surface)
{
    mypaint_tiled_surface2_init(&surface.engine, referenceRequestStart, referenceRequestEnd);
    surface.tilesWide = (surfaceSize.width() + tileSize - 1) / tileSize;
    surface.tilesHigh = (surfaceSize.height() + tileSize - 1) / tileSize;
    surface.tiles.assign(size_t(surface.tilesWide) * surface.tilesHigh, nullptr);
    surface.nullTile = static_cast<uint16_t*>(std::calloc(tileValues, sizeof(uint16_t)));
}

void freeSurface(ReferenceSurface& surface)
{
    mypaint_tiled_surface2_destroy(&surface.engine);
    for (uint16_t* tile : surface.tiles)
        std::free(tile);
    std::free(surface.nullTile);
}

int paintedTiles(const ReferenceSurface& surface)
{
    return int(std::count_if(surface.tiles.begin(), surface.tiles.end(), [](uint16_t* tile) { return tile; }));
}

void stroke(MyPaintBrush* brush, ReferenceSurface& surface, const QVector<QPointF>& points,
            const std::vector<double>& steps, int count)
{
    MyPaintSurface* plain = &surface.engine.parent.parent;
    const StrokeFunction engine = engineStroke();
    MyPaintRectangle rectangle;
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    for (int i = 0; i < count; ++i) {
        plain->begin_atomic(plain);
        engine(brush, &surface.engine.parent, float(points[i].x()), float(points[i].y()), 1.0f, 0.0f, 0.0f,
               steps[size_t(i)], 1.0f, 0.0f, 0.0f);
        MyPaintRectangles changed{1, &rectangle};
        mypaint_surface2_end_atomic(&surface.engine.parent, &changed);
    }
}

double paintDirectly(const QByteArray& brushFile, const QVector<QPointF>& points, const std::vector<double>& steps,
                     int* tilesPainted)
{
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    // A new libmypaint brush may paint nothing in its first stroke (its state starts uninitialised);
    // the handler strokes once out of sight first, and so does the reference, untimed.
    {
        ReferenceSurface scratch{};
        initSurface(scratch);
        stroke(brush, scratch, points, steps, 3);
        freeSurface(scratch);
    }
    mypaint_brush_from_string(brush, brushFile.constData());
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, colour.hsvHue() / 360.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, colour.hsvSaturation() / 255.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, colour.value() / 255.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, logRadius);

    ReferenceSurface surface{};
    initSurface(surface);
    QElapsedTimer timer;
    timer.start();
    stroke(brush, surface, points, steps, int(points.size()));
    const double strokeMs = timer.nsecsElapsed() / 1e6;

    *tilesPainted = paintedTiles(surface);
    mypaint_brush_unref(brush);
    freeSurface(surface);
    return strokeMs;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile file(QStringLiteral(":/brushes/classic/brush.myb"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "brush file missing from the resources\n");
        return 1;
    }
    const QByteArray brushFile = file.readAll();
    const QVector<QPointF> points = strokePoints();

    std::vector<double> ours, reference, render, ratios;
    for (int run = 0; run < runs; ++run) {
        double renderMs = 0;
        int ourTiles = 0;
        int referenceTiles = 0;
        ours.push_back(paintThroughHandler(brushFile, points, &renderMs, &ourTiles));
        render.push_back(renderMs);
        if (recordedSteps.size() != size_t(points.size())) {
            std::fprintf(stderr, "the handler made %zu engine calls for %d points\n", recordedSteps.size(),
                         int(points.size()));
            return 1;
        }
        reference.push_back(paintDirectly(brushFile, points, recordedSteps, &referenceTiles));
        if (ourTiles != referenceTiles || ourTiles == 0) {
            std::fprintf(stderr, "the two strokes differ: %d tiles against %d\n", ourTiles, referenceTiles);
            return 1;
        }
        ratios.push_back(ours.back() / reference.back());
    }

    const double oursMs = median(ours);
    const double referenceMs = median(reference);
    std::printf("points: %d\n", pointCount);
    std::printf("surface: %dx%d\n", surfaceSize.width(), surfaceSize.height());
    std::printf("mphandler_stroke_ms: %.2f\n", oursMs);
    std::printf("libmypaint_stroke_ms: %.2f\n", referenceMs);
    std::printf("mphandler_us_per_point: %.1f\n", oursMs * 1000 / pointCount);
    std::printf("render_image_ms: %.2f\n", median(render));
    std::printf("ratio: %.3f\n", median(ratios));
    return 0;
}
