// What a user's strokes cost through the brush adapter against libmypaint on its own: every brush
// of the palette's list (the program's brushes model) at its smallest, middle and largest size
// (palette sizes 1, 50 and 100, mapped to the brush's radius range as the canvas maps them), one
// stroke of a few hundred points each, painted through MPHandler and through libmypaint directly
// on a plain tiled surface of the same size.
//
// The handler takes each point's engine time from the clock, and brushes lay dabs by time as well as
// by distance, so how much it paints depends on how fast it runs. The reference therefore replays
// the very engine calls the handler made in the same round: both paint the same stroke, and the
// difference is the adapter. Prints per brush the medians in milliseconds of both at each size, the
// totals of those medians, and ends with "ratio: X", the adapter's total / libmypaint's total.

#include "mphandler.h"
#include "mpsurface.h"

#include <QAbstractListModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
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
constexpr int pointCount = 200;
constexpr int runs = 3;
constexpr int tileSize = 64;
constexpr int tileValues = tileSize * tileSize * 4;
const QColor colour(40, 90, 200);

// A brush of the palette with its radius range.
struct PaletteBrush
{
    QByteArray type;
    QString file;
    float minRadius;
    float maxRadius;
};

// The palette's brushes as the program offers them: its own brushes model.
QVector<PaletteBrush> paletteBrushes()
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(PAGEMOOR_SOURCE_DIR "/qml/BrushesModel.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto* model = qobject_cast<QAbstractListModel*>(object.get());
    QVector<PaletteBrush> brushes;
    if (!model) {
        std::fprintf(stderr, "the brushes model does not load: %s\n", qPrintable(component.errorString()));
        return brushes;
    }
    const QHash<int, QByteArray> roles = model->roleNames();
    auto value = [&](int row, const char* name) { return model->data(model->index(row), roles.key(name)); };
    for (int row = 0; row < model->rowCount(); ++row) {
        brushes.append({value(row, "type").toString().toLatin1(), value(row, "file").toString(),
                        value(row, "minSize").toFloat(), value(row, "maxSize").toFloat()});
    }
    return brushes;
}

// The palette's size runs from 1 to 100; the canvas maps it linearly onto the brush's radius range.
struct PaletteSize
{
    const char* name;
    int size;
};
const PaletteSize paletteSizes[] = {{"min", 1}, {"mid", 50}, {"max", 100}};

float radiusFor(const PaletteBrush& brush, int size)
{
    const float r = (brush.maxRadius - brush.minRadius) * (float(size - 1) / 99.0f) + brush.minRadius;
    return qBound(qMin(brush.minRadius, brush.maxRadius), r, qMax(brush.minRadius, brush.maxRadius));
}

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

// A hand's stroke across the page: about five pixels an event, waving up and down.
QVector<QPointF> strokePoints()
{
    QVector<QPointF> points;
    for (int i = 0; i < pointCount; ++i) {
        const double t = double(i) / (pointCount - 1);
        points.append(QPointF(200 + 1500 * t, 540 + 200 * std::sin(t * 9)));
    }
    return points;
}

double paintThroughHandler(const QByteArray& brushFile, float radius, const QVector<QPointF>& points, int* tilesPainted)
{
    MPHandler handler(surfaceSize);
    handler.loadBrush(brushFile);
    handler.setBrushColor(colour);
    handler.setBrushValue(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(radius));

    recordedSteps.clear();
    recording = true;
    QElapsedTimer timer;
    timer.start();
    handler.startStroke();
    for (const QPointF& p : points)
        handler.strokeTo(float(p.x()), float(p.y()));
    const double strokeMs = timer.nsecsElapsed() / 1e6;
    recording = false;
    *tilesPainted = handler.surface().tiles.size();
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
            const std::vector<double>& steps)
{
    MyPaintSurface* plain = &surface.engine.parent.parent;
    const StrokeFunction engine = engineStroke();
    MyPaintRectangle rectangles[4];
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    for (int i = 0; i < points.size(); ++i) {
        plain->begin_atomic(plain);
        engine(brush, &surface.engine.parent, float(points[i].x()), float(points[i].y()), 1.0f, 0.0f, 0.0f,
               steps[size_t(i)], 1.0f, 0.0f, 0.0f);
        MyPaintRectangles changed{4, rectangles};
        mypaint_surface2_end_atomic(&surface.engine.parent, &changed);
    }
}

double paintDirectly(const QByteArray& brushFile, float radius, const QVector<QPointF>& points,
                     const std::vector<double>& steps, int* tilesPainted)
{
    // Made as the handler makes its brush, settling stroke included, so that both draw the same
    // random numbers and lay the same dabs.
    MyPaintBrush* brush = mypaint_brush_new();
    for (int state = 0; state < MYPAINT_BRUSH_STATES_COUNT; ++state)
        mypaint_brush_set_state(brush, static_cast<MyPaintBrushState>(state), 0.0f);
    mypaint_brush_from_defaults(brush);
    {
        ReferenceSurface scratch{};
        initSurface(scratch);
        stroke(brush, scratch, {{8, 8}, {12, 10}, {16, 12}}, {1.0, 0.1, 0.1});
        freeSurface(scratch);
    }
    mypaint_brush_from_defaults(brush);
    const QByteArray terminated(brushFile.constData(), brushFile.size());
    mypaint_brush_from_string(brush, terminated.constData());
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, colour.hsvHue() / 360.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, colour.hsvSaturation() / 255.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, colour.value() / 255.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(radius));

    ReferenceSurface surface{};
    initSurface(surface);
    QElapsedTimer timer;
    timer.start();
    stroke(brush, surface, points, steps);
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
    // The brushes model needs no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QVector<QPointF> points = strokePoints();
    const QVector<PaletteBrush> brushes = paletteBrushes();
    if (brushes.isEmpty())
        return 1;

    double oursTotal = 0;
    double referenceTotal = 0;
    std::printf("points: %d\n", pointCount);
    std::printf("surface: %dx%d\n", surfaceSize.width(), surfaceSize.height());
    // One brush type may be named on the command line to measure it alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const PaletteBrush& brush : brushes) {
        if (!only.isEmpty() && only != QLatin1String(brush.type))
            continue;
        QFile file(brush.file);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s is missing from the resources\n", qPrintable(brush.file));
            return 1;
        }
        const QByteArray brushFile = file.readAll();
        for (const PaletteSize& size : paletteSizes) {
            const float radius = radiusFor(brush, size.size);
            std::vector<double> ours, reference;
            // Each brush's first round warms caches and the heap and is not counted.
            const int first = &size == paletteSizes ? -1 : 0;
            for (int run = first; run < runs; ++run) {
                int ourTiles = 0;
                int referenceTiles = 0;
                ours.push_back(paintThroughHandler(brushFile, radius, points, &ourTiles));
                if (recordedSteps.size() != size_t(points.size())) {
                    std::fprintf(stderr, "%s: the handler made %zu engine calls for %d points\n",
                                 brush.type.constData(), recordedSteps.size(), int(points.size()));
                    return 1;
                }
                reference.push_back(paintDirectly(brushFile, radius, points, recordedSteps, &referenceTiles));
                // Brushes with random dabs may not lay quite the same ones: libmypaint leaves part of
                // a new brush uninitialised. The strokes must still cover much the same ground.
                if (ourTiles == 0 || std::abs(ourTiles - referenceTiles) * 4 > ourTiles) {
                    std::fprintf(stderr, "%s %s: the two strokes differ: %d tiles against %d\n", brush.type.constData(),
                                 size.name, ourTiles, referenceTiles);
                    return 1;
                }
                if (run < 0) {
                    ours.clear();
                    reference.clear();
                }
            }
            const double oursMs = median(ours);
            const double referenceMs = median(reference);
            oursTotal += oursMs;
            referenceTotal += referenceMs;
            std::printf("%s_%s_radius: %.2f\n", brush.type.constData(), size.name, double(radius));
            std::printf("%s_%s_mphandler_ms: %.2f\n", brush.type.constData(), size.name, oursMs);
            std::printf("%s_%s_libmypaint_ms: %.2f\n", brush.type.constData(), size.name, referenceMs);
            std::fflush(stdout);
        }
    }
    std::printf("mphandler_total_ms: %.2f\n", oursTotal);
    std::printf("libmypaint_total_ms: %.2f\n", referenceTotal);
    std::printf("ratio: %.3f\n", oursTotal / referenceTotal);
    return 0;
}
