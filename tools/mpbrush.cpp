#include "mpbrush.h"

#include <QtDebug>

#include <cstdint>
#include <memory>
#include <mypaint-tiled-surface.h>

static bool isKnownSetting(int setting)
{
    return setting >= 0 && setting < MYPAINT_BRUSH_SETTINGS_COUNT;
}

namespace {

// A surface that takes dabs and shows nothing: every tile is one scratch buffer.
struct ScratchSurface
{
    MyPaintTiledSurface2 engine;
    uint16_t tile[MYPAINT_TILE_SIZE * MYPAINT_TILE_SIZE * 4];
};

void scratchTileRequest(MyPaintTiledSurface2* surface, MyPaintTileRequest* request)
{
    request->buffer = reinterpret_cast<ScratchSurface*>(surface)->tile;
}

void scratchTileDone(MyPaintTiledSurface2*, MyPaintTileRequest*) {}

// libmypaint leaves much of a new brush uninitialised and reads it during the brush's first stroke
// (its reset takes effect only inside that stroke). Depending on what the memory held, that whole
// first stroke paints nothing. Every later stroke starts from values the previous one left, so one
// short stroke where nobody sees it makes the brush's first real stroke like any other.
void primeEngineState(MyPaintBrush* brush)
{
    auto surface = std::make_unique<ScratchSurface>();
    mypaint_tiled_surface2_init(&surface->engine, &scratchTileRequest, &scratchTileDone);
    MyPaintSurface* plain = &surface->engine.parent.parent;
    const float points[][2] = {{8, 8}, {12, 10}, {16, 12}};
    double timeStep = 1.0;
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    for (const auto& p : points) {
        plain->begin_atomic(plain);
        mypaint_brush_stroke_to_2_linearsRGB(brush, &surface->engine.parent, p[0], p[1], 1.0f, 0.0f, 0.0f, timeStep,
                                             1.0f, 0.0f, 0.0f);
        MyPaintRectangle rectangle;
        MyPaintRectangles changed{1, &rectangle};
        mypaint_surface2_end_atomic(&surface->engine.parent, &changed);
        timeStep = 0.1;
    }
    mypaint_tiled_surface2_destroy(&surface->engine);
}

} // namespace

MPBrush::MPBrush() : m_brush(mypaint_brush_new())
{
    for (int state = 0; state < MYPAINT_BRUSH_STATES_COUNT; ++state)
        mypaint_brush_set_state(m_brush, static_cast<MyPaintBrushState>(state), 0.0f);
    mypaint_brush_from_defaults(m_brush);
    primeEngineState(m_brush);
    setColor(QColor(0, 0, 0, 255));
}

MPBrush::~MPBrush()
{
    mypaint_brush_unref(m_brush);
}

void MPBrush::load(const QByteArray& content)
{
    mypaint_brush_from_defaults(m_brush);
    // The engine reads up to a NUL and takes no length. A QByteArray made with fromRawData() need not
    // end in one, so the contents are read from a copy that does (and that stops at an embedded NUL
    // as the engine would).
    const QByteArray terminated(content.constData(), content.size());
    if (!mypaint_brush_from_string(m_brush, terminated.constData())) {
        qDebug("Trouble when reading the selected brush !");
        // The engine may have taken some settings before it gave up.
        mypaint_brush_from_defaults(m_brush);
    }
    setColor(m_color);
}

void MPBrush::setColor(const QColor& color)
{
    m_color = color;
    // A colour without hue gives -1 / 360; with saturation 0 the hue does not matter.
    mypaint_brush_set_base_value(m_brush, MYPAINT_BRUSH_SETTING_COLOR_H, color.hsvHue() / 360.0f);
    mypaint_brush_set_base_value(m_brush, MYPAINT_BRUSH_SETTING_COLOR_S, color.hsvSaturation() / 255.0f);
    mypaint_brush_set_base_value(m_brush, MYPAINT_BRUSH_SETTING_COLOR_V, color.value() / 255.0f);
}

void MPBrush::setValue(int setting, float value)
{
    if (isKnownSetting(setting))
        mypaint_brush_set_base_value(m_brush, static_cast<MyPaintBrushSetting>(setting), value);
}

float MPBrush::getValue(int setting) const
{
    if (!isKnownSetting(setting))
        return 0.0f;
    return mypaint_brush_get_base_value(m_brush, static_cast<MyPaintBrushSetting>(setting));
}
