#include "grabfolder.h"
#include "shapedrawer.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

const QColor base(40, 80, 200);

// What a probed pixel must show.
enum class Expect
{
    None,       // untouched (transparent)
    Colour,     // the base colour, opaque
    Lighter130, // the faces of the solids
    Lighter120,
    Lighter110,
    Interior, // the outline style's white at alpha 1
    Stroke,   // covered by a line of the base colour
};

QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

QImage canvas()
{
    QImage picture(320, 320, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    return picture;
}

QImage drawn(const QString& kind, const QRectF& rect, bool filled, int lineWidth)
{
    QImage picture = canvas();
    QPainter painter(&picture);
    ShapeDrawer().draw(&painter, kind, rect, base, filled, lineWidth);
    return picture;
}

QImage drawnPath(const QString& kind, const QPolygonF& points, bool filled, int lineWidth)
{
    QImage picture = canvas();
    QPainter painter(&picture);
    ShapeDrawer().drawPath(&painter, kind, points, base, filled, lineWidth);
    return picture;
}

bool shows(QRgb pixel, Expect expect)
{
    switch (expect) {
    case Expect::None:
        return pixel == 0;
    case Expect::Colour:
        return pixel == base.rgba();
    case Expect::Lighter130:
        return pixel == base.lighter(130).rgba();
    case Expect::Lighter120:
        return pixel == base.lighter(120).rgba();
    case Expect::Lighter110:
        return pixel == base.lighter(110).rgba();
    case Expect::Interior:
        return qAlpha(pixel) == 1;
    case Expect::Stroke:
        return qAlpha(pixel) > 200 && qBlue(pixel) > qRed(pixel) + 100;
    }
    return false;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

// The runs of covered pixels along row y between x0 and x1.
QVector<int> coveredRuns(const QImage& picture, int y, int x0, int x1)
{
    QVector<int> runs;
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
        if (qAlpha(picture.pixel(x, y)) > 128) {
            ++run;
        } else if (run) {
            runs.append(run);
            run = 0;
        }
    }
    if (run)
        runs.append(run);
    return runs;
}

bool isBlank(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y))
                return false;
    return true;
}

// The palette's shape icons, in the palette's order, each with the frame (in the icon's 64-pixel
// square) that its hand-written picture fills: the drawer, given that frame and the icons' line
// width 3, must paint what the icon shows. Lines and arrows run from the bottom left up to the right.
struct IconFrame
{
    const char* kind;
    QRectF frame;
};

const IconFrame kIconFrames[] = {
    {"circle", {8, 8, 48, 48}},
    {"ellipse", {6, 16, 52, 32}},
    {"squad", {8, 8, 48, 48}},
    {"squad_3d", {8, 8, 48, 48}},
    {"triangle1", {8, 8, 48, 48}},
    {"triangle2", {8, 8, 48, 48}},
    {"triangle3", {8, 8, 48, 48}},
    {"parallelepiped", {6, 10, 52, 44}},
    {"rect1", {6, 16, 52, 32}},
    {"rect2", {6, 16, 52, 32}},
    {"rect3", {6, 16, 52, 32}},
    {"triangle_3d", {8, 6, 48, 52}},
    {"polygon5", {8, 8, 48, 48}},
    {"polygon6", {8, 8, 48, 48}},
    {"polygon8", {8, 8, 48, 48}},
    {"pyramid_3d", {8, 6, 48, 52}},
    {"rhombus", {8, 8, 48, 48}},
    {"star", {8, 8, 48, 48}},
    {"cross", {8, 8, 48, 48}},
    {"pyramid2_3d", {8, 8, 48, 48}},
    {"rect_round", {6, 14, 52, 36}},
    {"strange_rect", {6, 14, 52, 36}},
    {"wide_polygon6", {6, 14, 52, 36}},
    {"cone", {8, 6, 48, 52}},
    {"line", {8, 56, 48, -48}},
    {"dot_line", {8, 56, 48, -48}},
    {"dot2_line", {8, 56, 48, -48}},
    {"polygon5_3d", {8, 8, 48, 48}},
    {"arrow1", {8, 56, 48, -48}},
    {"arrow2", {8, 56, 48, -48}},
    {"arrow3", {8, 56, 48, -48}},
    {"polygon6_3d", {8, 8, 48, 48}},
    {"figure_for_text1", {6, 8, 52, 48}},
    {"figure_for_text2", {6, 6, 52, 52}},
    {"figure_for_text3", {6, 10, 52, 44}},
    {"cylinder_3d", {10, 6, 44, 52}},
};

// Icons and drawn shapes are compared four times enlarged.
constexpr int kIconScale = 4;
constexpr int kIconSide = 64 * kIconScale;

QImage iconPicture(const QString& kind)
{
    QImage picture(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    QSvgRenderer svg(QStringLiteral(PAGEMOOR_SOURCE_DIR "/files/palette/shapes/%1.svg").arg(kind));
    if (!svg.isValid())
        return QImage();
    QPainter painter(&picture);
    svg.render(&painter, QRectF(0, 0, kIconSide, kIconSide));
    return picture;
}

QImage drawnIcon(const QString& kind, const QRectF& frame)
{
    QImage picture(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    QPainter painter(&picture);
    painter.scale(kIconScale, kIconScale);
    ShapeDrawer().draw(&painter, kind, frame, QColor(0x3c, 0x3c, 0x3c), false, 3);
    return picture;
}

// The pixels a line covers at least half.
QVector<bool> inkOf(const QImage& picture)
{
    QVector<bool> ink(picture.width() * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink[y * picture.width() + x] = qAlpha(picture.pixel(x, y)) >= 128;
    return ink;
}

// The share of `ink` within `reach` pixels (along both axes) of some pixel of `other`.
double shareNear(const QVector<bool>& ink, const QVector<bool>& other, int reach)
{
    const int side = kIconSide;
    QVector<bool> across(other.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int d = -reach; d <= reach && !across[y * side + x]; ++d)
                across[y * side + x] = x + d >= 0 && x + d < side && other[y * side + x + d];
    int total = 0;
    int near = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (!ink[y * side + x])
                continue;
            ++total;
            bool found = false;
            for (int d = -reach; d <= reach && !found; ++d)
                found = y + d >= 0 && y + d < side && across[(y + d) * side + x];
            near += found;
        }
    }
    return total ? double(near) / total : 0;
}

// Separate pieces of ink (a dashed line is many): pieces of at least `least` pixels.
int piecesOf(QVector<bool> ink, int least)
{
    const int side = kIconSide;
    int pieces = 0;
    QVector<int> stack;
    for (int start = 0; start < ink.size(); ++start) {
        if (!ink[start])
            continue;
        int size = 0;
        ink[start] = false;
        stack.append(start);
        while (!stack.isEmpty()) {
            const int at = stack.takeLast();
            ++size;
            const int x = at % side;
            const int y = at / side;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && nx < side && ny >= 0 && ny < side && ink[ny * side + nx]) {
                        ink[ny * side + nx] = false;
                        stack.append(ny * side + nx);
                    }
                }
        }
        pieces += size >= least;
    }
    return pieces;
}

} // namespace

Q_DECLARE_METATYPE(Expect)

class TestShapeDrawer : public QObject
{
    Q_OBJECT

private slots:
    void probeKinds_data();
    void probeKinds();
    void probePaths_data();
    void probePaths();
    void linePatterns_data();
    void linePatterns();
    void hiddenEdgesOnlyForOutlines();
    void everyKindTellsItselfApart_data();
    void everyKindTellsItselfApart();
    void hiddenEdgesAreDashed_data();
    void hiddenEdgesAreDashed();
    void nothingPainted_data();
    void nothingPainted();
    void iconsShowTheDrawnShapes();
};

void TestShapeDrawer::probeKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<Expect>("expect");

    const QRectF square200(0, 0, 200, 200);
    const QRectF box100(0, 0, 100, 100);
    const auto add = [](const char* name, const QString& kind, const QRectF& rect, bool filled, int lineWidth,
                        QPoint probe, Expect expect) {
        QTest::newRow(name) << kind << rect << filled << lineWidth << probe << expect;
    };

    // Plain figures. A circle takes the square of the smaller side at the start corner.
    add("circle 120x80, inside", "circle", QRectF(20, 20, 120, 80), true, 1, {60, 60}, Expect::Colour);
    add("circle 120x80, right of the circle", "circle", QRectF(20, 20, 120, 80), true, 1, {110, 60}, Expect::None);
    add("circle of negative width, left of start", "circle", QRectF(170, 20, -120, 80), true, 1, {130, 60},
        Expect::Colour);
    add("circle of negative width, right part", "circle", QRectF(170, 20, -120, 80), true, 1, {80, 60}, Expect::None);
    add("squad 99.7x150 is 99 wide", "squad", QRectF(20, 20, 99.7, 150), true, 1, {117, 60}, Expect::Colour);
    add("squad 99.7x150, past 99", "squad", QRectF(20, 20, 99.7, 150), true, 1, {120, 60}, Expect::None);
    add("squad 99.7x150 is 99 high", "squad", QRectF(20, 20, 99.7, 150), true, 1, {60, 125}, Expect::None);
    add("ellipse keeps the rectangle", "ellipse", QRectF(20, 20, 200, 80), true, 1, {200, 60}, Expect::Colour);
    add("rect1 up and left", "rect1", QRectF(200, 200, -100, -50), true, 1, {150, 175}, Expect::Colour);
    add("rect1 up and left, outside", "rect1", QRectF(200, 200, -100, -50), true, 1, {205, 175}, Expect::None);
    add("triangle1 base", "triangle1", square200, true, 1, {100, 150}, Expect::Colour);
    add("triangle1 beside the apex", "triangle1", square200, true, 1, {20, 20}, Expect::None);
    add("triangle1 upside down", "triangle1", QRectF(0, 200, 200, -200), true, 1, {100, 50}, Expect::Colour);
    add("triangle1 upside down, corner", "triangle1", QRectF(0, 200, 200, -200), true, 1, {20, 180}, Expect::None);
    add("star centre", "star", square200, true, 1, {100, 100}, Expect::Colour);
    add("star between its feet", "star", square200, true, 1, {100, 190}, Expect::None);
    add("cross centre", "cross", square200, true, 1, {100, 100}, Expect::Colour);
    add("cross corner", "cross", square200, true, 1, {20, 20}, Expect::None);
    add("rect_round corner", "rect_round", QRectF(0, 0, 200, 100), true, 1, {1, 1}, Expect::None);
    add("rect_round edge", "rect_round", QRectF(0, 0, 200, 100), true, 1, {100, 1}, Expect::Colour);
    add("outline ellipse interior", "ellipse", QRectF(0, 0, 200, 100), false, 3, {100, 50}, Expect::Interior);
    add("outline ellipse edge", "ellipse", QRectF(0, 0, 200, 100), false, 3, {100, 0}, Expect::Stroke);
    add("strange_rect outline, inner line", "strange_rect", QRectF(0, 0, 200, 100), false, 2, {30, 50}, Expect::Stroke);
    add("strange_rect outline, interior", "strange_rect", QRectF(0, 0, 200, 100), false, 2, {100, 50},
        Expect::Interior);
    add("strange_rect filled, no inner line", "strange_rect", QRectF(0, 0, 200, 100), true, 2, {30, 50},
        Expect::Colour);

    // Solids: faces lighter by 130, 120 and 110 and the base colour.
    add("parallelepiped front", "parallelepiped", QRectF(0, 0, 300, 300), true, 2, {100, 200}, Expect::Lighter130);
    add("parallelepiped top", "parallelepiped", QRectF(0, 0, 300, 300), true, 2, {200, 50}, Expect::Lighter120);
    add("parallelepiped side", "parallelepiped", QRectF(0, 0, 300, 300), true, 2, {260, 200}, Expect::Colour);
    add("parallelepiped edge in base colour", "parallelepiped", QRectF(0, 0, 300, 300), true, 4, {198, 200},
        Expect::Colour);
    add("parallelepiped above the top", "parallelepiped", QRectF(0, 0, 300, 300), true, 2, {20, 20}, Expect::None);
    add("parallelepiped outline front", "parallelepiped", QRectF(0, 0, 300, 300), false, 2, {50, 250},
        Expect::Interior);
    add("squad_3d side within the square", "squad_3d", QRectF(0, 0, 300, 200), true, 2, {180, 130}, Expect::Colour);
    add("squad_3d beyond the square", "squad_3d", QRectF(0, 0, 300, 200), true, 2, {250, 100}, Expect::None);
    add("triangle_3d front", "triangle_3d", square200, true, 1, {30, 100}, Expect::Lighter130);
    add("triangle_3d top", "triangle_3d", square200, true, 1, {100, 40}, Expect::Lighter110);
    add("triangle_3d side", "triangle_3d", square200, true, 1, {150, 120}, Expect::Colour);
    add("pyramid_3d left", "pyramid_3d", square200, true, 1, {70, 120}, Expect::Lighter130);
    add("pyramid_3d right", "pyramid_3d", square200, true, 1, {150, 120}, Expect::Colour);
    add("pyramid2_3d left", "pyramid2_3d", square200, true, 1, {60, 140}, Expect::Lighter130);
    add("polygon5_3d front", "polygon5_3d", square200, true, 1, {90, 130}, Expect::Lighter130);
    add("polygon5_3d top", "polygon5_3d", square200, true, 1, {100, 30}, Expect::Lighter120);
    add("polygon5_3d left", "polygon5_3d", square200, true, 1, {20, 100}, Expect::Lighter110);
    add("polygon5_3d right", "polygon5_3d", square200, true, 1, {170, 110}, Expect::Colour);
    add("polygon6_3d front", "polygon6_3d", square200, true, 1, {70, 140}, Expect::Lighter130);
    add("polygon6_3d top", "polygon6_3d", square200, true, 1, {100, 40}, Expect::Lighter120);
    add("polygon6_3d left", "polygon6_3d", square200, true, 1, {10, 120}, Expect::Lighter110);
    add("polygon6_3d right", "polygon6_3d", square200, true, 1, {160, 120}, Expect::Colour);
    // A cone or cylinder upside down shows its whole cap at the wide end.
    add("cone body over the base", "cone", QRectF(0, 0, 200, 300), true, 1, {100, 230}, Expect::Colour);
    add("cone upside down, cap", "cone", QRectF(0, 300, 200, -300), true, 1, {100, 45}, Expect::Lighter120);
    add("cone upside down, body", "cone", QRectF(0, 300, 200, -300), true, 1, {100, 200}, Expect::Colour);
    add("cylinder body", "cylinder_3d", QRectF(0, 0, 200, 300), true, 1, {100, 150}, Expect::Lighter120);
    add("cylinder top cap", "cylinder_3d", QRectF(0, 0, 200, 300), true, 1, {100, 30}, Expect::Colour);
    add("cylinder upside down, cap", "cylinder_3d", QRectF(0, 300, 200, -300), true, 1, {100, 30}, Expect::Colour);
    add("cylinder upside down, far end", "cylinder_3d", QRectF(0, 300, 200, -300), true, 1, {100, 270},
        Expect::Lighter120);

    // Figures for text.
    add("text box", "figure_for_text1", box100, true, 1, {50, 40}, Expect::Colour);
    add("text box pointer", "figure_for_text1", box100, true, 1, {80, 92}, Expect::Colour);
    add("text box beside the pointer", "figure_for_text1", box100, true, 1, {20, 92}, Expect::None);
    add("speech bubble", "figure_for_text2", box100, true, 1, {45, 45}, Expect::Colour);
    add("speech bubble tail", "figure_for_text2", box100, true, 1, {74, 95}, Expect::Colour);
    add("speech bubble beside", "figure_for_text2", box100, true, 1, {95, 20}, Expect::None);
    add("banner", "figure_for_text3", box100, true, 1, {50, 50}, Expect::Colour);
    add("banner above its wave", "figure_for_text3", box100, true, 1, {5, 5}, Expect::None);
    add("banner below its wave", "figure_for_text3", box100, true, 1, {95, 95}, Expect::None);

    // Lines and arrows given a rectangle run along its diagonal; an arrow's head is at the end corner.
    add("line along the diagonal", "line", QRectF(10, 10, 100, 50), false, 3, {60, 35}, Expect::Stroke);
    add("line off the diagonal", "line", QRectF(10, 10, 100, 50), false, 3, {60, 20}, Expect::None);
    add("arrow head at bottom-right", "arrow1", QRectF(20, 20, 100, 100), true, 1, {112, 104}, Expect::Colour);
    add("arrow without head at top-left", "arrow1", QRectF(20, 20, 100, 100), true, 1, {36, 28}, Expect::None);
    add("arrow up and left: head at the end", "arrow1", QRectF(120, 120, -100, -100), true, 1, {28, 36},
        Expect::Colour);
    add("any kind naming an arrow", "my_arrow", QRectF(20, 20, 100, 100), true, 1, {112, 104}, Expect::Colour);
}

void TestShapeDrawer::probeKinds()
{
    QFETCH(QString, kind);
    QFETCH(QRectF, rect);
    QFETCH(bool, filled);
    QFETCH(int, lineWidth);
    QFETCH(QPoint, probe);
    QFETCH(Expect, expect);

    const QRgb pixel = drawn(kind, rect, filled, lineWidth).pixel(probe);
    QVERIFY2(shows(pixel, expect), qPrintable(describe(pixel)));
}

void TestShapeDrawer::probePaths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPolygonF>("points");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<Expect>("expect");

    const QPolygonF across = polygon({{20, 100}, {180, 100}});
    // Head length = line width + 20, half width = half of it in whole pixels.
    QTest::newRow("arrow1 width 5: head 25 long, 12 wide")
        << "arrow1" << across << false << 5 << QPoint(157, 91) << Expect::Colour;
    QTest::newRow("arrow1 width 5: not wider") << "arrow1" << across << false << 5 << QPoint(157, 86) << Expect::None;
    QTest::newRow("arrow1 width 0: head 20 long, 10 wide")
        << "arrow1" << across << false << 0 << QPoint(161, 92) << Expect::Colour;
    QTest::newRow("arrow1 width 0: not wider") << "arrow1" << across << false << 0 << QPoint(161, 89) << Expect::None;
    QTest::newRow("arrow1 shaft") << "arrow1" << across << false << 5 << QPoint(100, 100) << Expect::Colour;
    QTest::newRow("arrow1 no head at the start") << "arrow1" << across << false << 5 << QPoint(42, 91) << Expect::None;
    QTest::newRow("arrow2 head at the start") << "arrow2" << across << false << 5 << QPoint(42, 91) << Expect::Colour;
    QTest::newRow("arrow2 head at the end") << "arrow2" << across << false << 5 << QPoint(157, 91) << Expect::Colour;
    // Every segment of a longer list is an arrow of its own.
    QTest::newRow("arrow per segment") << "arrow1" << polygon({{20, 100}, {180, 100}, {180, 260}}) << false << 5
                                       << QPoint(157, 91) << Expect::Colour;
    QTest::newRow("arrow per segment, second head")
        << "arrow1" << polygon({{20, 100}, {180, 100}, {180, 260}}) << false << 5 << QPoint(173, 240) << Expect::Colour;
    QTest::newRow("line through all points")
        << "line" << polygon({{20, 20}, {200, 20}, {200, 200}}) << true << 3 << QPoint(200, 100) << Expect::Stroke;
    QTest::newRow("line ignores filled") << "line" << polygon({{20, 20}, {200, 20}, {200, 200}}) << true << 3
                                         << QPoint(150, 100) << Expect::None;
    const QPolygonF triangle = polygon({{20, 200}, {110, 20}, {200, 200}});
    QTest::newRow("triangle filled") << "triangle" << triangle << true << 2 << QPoint(110, 150) << Expect::Colour;
    QTest::newRow("triangle outline") << "triangle" << triangle << false << 2 << QPoint(110, 150) << Expect::Interior;
    QTest::newRow("triangle outline edge")
        << "triangle" << triangle << false << 2 << QPoint(110, 200) << Expect::Stroke;
}

void TestShapeDrawer::probePaths()
{
    QFETCH(QString, kind);
    QFETCH(QPolygonF, points);
    QFETCH(bool, filled);
    QFETCH(int, lineWidth);
    QFETCH(QPoint, probe);
    QFETCH(Expect, expect);

    const QRgb pixel = drawnPath(kind, points, filled, lineWidth).pixel(probe);
    QVERIFY2(shows(pixel, expect), qPrintable(describe(pixel)));
}

void TestShapeDrawer::linePatterns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("minRuns");
    QTest::addColumn<int>("maxRuns");
    QTest::addColumn<int>("longestRunAtLeast");
    QTest::addColumn<int>("longestRunAtMost");

    // Width 2 along row 50: a dash is 8 pixels and a dot 2, each lengthened by the square caps
    // (one pixel at either end), with 4 between.
    QTest::newRow("line is solid") << "line" << 1 << 1 << 200 << 201;
    QTest::newRow("any kind naming a line") << "thick_line" << 1 << 1 << 200 << 201;
    QTest::newRow("dot_line is dashed") << "dot_line" << 15 << 20 << 9 << 11;
    QTest::newRow("dot2_line is dotted") << "dot2_line" << 30 << 40 << 3 << 5;
    QTest::newRow("arrow3 has a dashed shaft") << "arrow3" << 15 << 20 << 9 << 11;
    QTest::newRow("arrow1 has a solid shaft") << "arrow1" << 1 << 1 << 200 << 201;
}

void TestShapeDrawer::linePatterns()
{
    QFETCH(QString, kind);
    QFETCH(int, minRuns);
    QFETCH(int, maxRuns);
    QFETCH(int, longestRunAtLeast);
    QFETCH(int, longestRunAtMost);

    const QImage picture = drawnPath(kind, polygon({{20, 50}, {300, 50}}), false, 2);
    const QVector<int> runs = coveredRuns(picture, 50, 30, 230);
    const int longest = *std::max_element(runs.cbegin(), runs.cend());
    QVERIFY2(runs.size() >= minRuns && runs.size() <= maxRuns, qPrintable(QString::number(runs.size())));
    QVERIFY2(longest >= longestRunAtLeast && longest <= longestRunAtMost, qPrintable(QString::number(longest)));
}

void TestShapeDrawer::hiddenEdgesOnlyForOutlines()
{
    // The box's hidden edge from k = (0.33, 0.66) to r = (1, 0.66) crosses the side face along one
    // pixel row: dashed for an outline box, absent (the face's own colour) for a filled one.
    const QRectF rect(0.5, 0.5, 300, 300);
    const int row = 198;

    const QVector<int> dashes = coveredRuns(drawn("parallelepiped", rect, false, 3), row, 210, 290);
    QVERIFY2(dashes.size() >= 10, qPrintable(QString::number(dashes.size())));
    for (int run : dashes)
        QVERIFY(run <= 5);

    const QImage filled = drawn("parallelepiped", rect, true, 3);
    for (int x = 210; x <= 290; ++x)
        QCOMPARE(filled.pixel(x, row), base.rgba());
}

void TestShapeDrawer::everyKindTellsItselfApart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("empty");

    // Every kind of the palette, in a 200 x 200 rectangle at (20, 20) unless said otherwise: a
    // fraction (a, b) of the table is the pixel (20 + 200a, 20 + 200b). `inside` lies a few pixels
    // within the shape next to one of its own corners; `empty` is a pixel it leaves untouched where a
    // neighbouring kind paints (named after it).
    struct Probe
    {
        const char* kind;
        QRectF rect;
        int lineWidth;
        QPoint inside;
        QPoint empty;
    };
    const QRectF r(20, 20, 200, 200);
    const QRectF wide(20, 20, 280, 200); // its square is r
    const Probe probes[] = {
        {"circle", wide, 2, {120, 24}, {250, 120}},         // top of the circle; the ellipse goes on
        {"ellipse", wide, 2, {296, 120}, {24, 24}},         // right end; the rectangle has the corner
        {"squad", wide, 2, {23, 23}, {250, 120}},           // corner; rect1 goes on
        {"squad_3d", wide, 2, {216, 28}, {250, 120}},       // q = (1, 0) of the square; parallelepiped goes on
        {"triangle1", r, 2, {120, 30}, {26, 40}},           // apex; triangle2's right angle
        {"triangle2", r, 2, {24, 34}, {214, 26}},           // right angle at (0, 0); triangle3's corner
        {"triangle3", r, 2, {214, 32}, {26, 34}},           // corner (1, 0); triangle2's corner
        {"parallelepiped", wide, 2, {296, 28}, {24, 24}},   // q = (1, 0); rect1's corner
        {"rect1", wide, 2, {21, 21}, {302, 120}},           // square corner, where rect_round is round
        {"rect2", r, 2, {214, 26}, {216, 214}},             // corner (1, 0); rect3's corner (1, 1)
        {"rect3", r, 2, {216, 214}, {214, 26}},             // corner (1, 1); rect2's corner (1, 0)
        {"triangle_3d", r, 2, {216, 50}, {24, 210}},        // b = (1, 0.1); parallelepiped's front
        {"polygon5", r, 2, {178, 214}, {214, 74}},          // corner (0.8, 1); polygon6's corner
        {"polygon6", r, 2, {214, 74}, {178, 214}},          // corner (1, 0.25); polygon5's corner
        {"polygon8", r, 2, {186, 186}, {214, 74}},          // corner (0.85, 0.85); polygon6's corner
        {"pyramid_3d", r, 2, {210, 160}, {30, 172}},        // r = (1, 0.7); pyramid2_3d's l
        {"rhombus", r, 2, {212, 120}, {64, 26}},            // corner (1, 0.5); wide_polygon6's corner
        {"star", r, 2, {120, 34}, {120, 190}},              // top point; polygon5 between the feet
        {"cross", r, 2, {94, 24}, {40, 40}},                // top arm's corner; rect1's corner
        {"pyramid2_3d", r, 2, {30, 172}, {60, 100}},        // l = (0, 0.8); pyramid_3d's left face
        {"rect_round", r, 2, {210, 210}, {21, 21}},         // within the rounding; rect1's corner
        {"strange_rect", r, 2, {21, 21}, {24, 224}},        // corner; below it
        {"wide_polygon6", r, 2, {64, 26}, {214, 74}},       // corner (0.2, 0); polygon6's corner
        {"cone", r, 2, {120, 30}, {120, 215}},              // apex; the cylinder's bottom
        {"polygon5_3d", r, 2, {154, 212}, {24, 176}},       // g = (0.7, 1); polygon6_3d's m
        {"polygon6_3d", r, 2, {24, 176}, {24, 50}},         // m = (0, 0.8); polygon5_3d's e
        {"figure_for_text1", r, 2, {186, 206}, {120, 212}}, // the pointer; below the box
        {"figure_for_text2", r, 2, {172, 206}, {214, 30}},  // the tail; figure_for_text1's corner
        {"figure_for_text3", r, 2, {214, 40}, {214, 200}},  // corner (1, 0); below the wave, rect1's
        {"cylinder_3d", r, 2, {120, 215}, {22, 22}},        // bottom of the base; rect1's corner
        // Along the diagonal (20, 20)-(220, 220), line width 4: a dash is 16 long and 2 more at
        // either end from the square caps, a dot 4 and 2 more, so (34, 34), 20 along the line,
        // falls between two dashes and between two dots, and (25, 25), 7.8 along, between dots
        // only. An arrow's head is 24 long and 12 to either side of the line.
        {"line", r, 4, {34, 34}, {209, 202}},    // solid; arrow1's head
        {"dot_line", r, 4, {25, 25}, {34, 34}},  // dash; gap
        {"dot2_line", r, 4, {29, 29}, {25, 25}}, // dot; gap
        {"arrow1", r, 4, {209, 202}, {36, 30}},  // head at the end; arrow2's head at the start
        {"arrow2", r, 4, {36, 30}, {120, 60}},   // head at the start; off the line
        {"arrow3", r, 4, {209, 202}, {34, 34}},  // head; gap in the dashed shaft
    };
    QCOMPARE(int(sizeof(probes) / sizeof(probes[0])), 36);
    for (const Probe& probe : probes) {
        for (bool filled : {true, false}) {
            QTest::addRow("%s %s", probe.kind, filled ? "filled" : "outlined")
                << QString::fromLatin1(probe.kind) << probe.rect << filled << probe.lineWidth << probe.inside
                << probe.empty;
        }
    }
}

void TestShapeDrawer::everyKindTellsItselfApart()
{
    QFETCH(QString, kind);
    QFETCH(QRectF, rect);
    QFETCH(bool, filled);
    QFETCH(int, lineWidth);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, empty);

    const QImage picture = drawn(kind, rect, filled, lineWidth);
    const QRgb in = picture.pixel(inside);
    // Filled shapes cover their inside; outlines leave it almost clear (alpha 1), but not untouched.
    if (filled || kind.contains("line") || kind.contains("arrow"))
        QVERIFY2(qAlpha(in) == 255, qPrintable(describe(in)));
    else
        QVERIFY2(qAlpha(in) >= 1, qPrintable(describe(in)));
    QVERIFY2(picture.pixel(empty) == 0, qPrintable(describe(picture.pixel(empty))));
}

void TestShapeDrawer::hiddenEdgesAreDashed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("upsideDown");
    // The hidden edge as fractions of the rectangle: the segment from `from` to `to`, or, with `arc`
    // set, the half ellipse (0.5 + 0.5 cos t, c - d sin t), t from 0 to 180 degrees, where (c, d) is
    // `from`: c the height of the ellipse's centre, d its half height.
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("arc");

    struct Edge
    {
        const char* kind;
        const char* name;
        QPointF from;
        QPointF to;
    };
    const Edge edges[] = {
        {"squad_3d", "(0, 1)-k", {0, 1}, {0.33, 0.66}},     {"squad_3d", "k-r", {0.33, 0.66}, {1, 0.66}},
        {"squad_3d", "k-p", {0.33, 0.66}, {0.33, 0}},       {"parallelepiped", "(0, 1)-k", {0, 1}, {0.33, 0.66}},
        {"parallelepiped", "k-r", {0.33, 0.66}, {1, 0.66}}, {"parallelepiped", "k-p", {0.33, 0.66}, {0.33, 0}},
        {"triangle_3d", "d-e", {0, 0.6}, {1, 0.7}},         {"pyramid_3d", "l-r", {0, 0.6}, {1, 0.7}},
        {"pyramid2_3d", "a-k", {0.5, 0}, {0.4, 0.6}},       {"pyramid2_3d", "l-k", {0, 0.8}, {0.4, 0.6}},
        {"pyramid2_3d", "r-k", {1, 0.8}, {0.4, 0.6}},       {"polygon5_3d", "a-k", {0.5, 0}, {0.5, 0.6}},
        {"polygon5_3d", "j-k", {0, 0.7}, {0.5, 0.6}},       {"polygon5_3d", "f-k", {1, 0.7}, {0.5, 0.6}},
        {"polygon6_3d", "a-k", {0.4, 0}, {0.4, 0.6}},       {"polygon6_3d", "b-n", {0.9, 0}, {0.9, 0.6}},
        {"polygon6_3d", "m-k", {0, 0.8}, {0.4, 0.6}},       {"polygon6_3d", "n-k", {0.9, 0.6}, {0.4, 0.6}},
        {"polygon6_3d", "n-g", {0.9, 0.6}, {1, 0.8}},
    };
    for (const Edge& edge : edges) {
        for (bool upsideDown : {false, true}) {
            QTest::addRow("%s %s%s", edge.kind, edge.name, upsideDown ? ", upside down" : "")
                << QString::fromLatin1(edge.kind) << upsideDown << edge.from << edge.to << false;
        }
    }
    // The cone hides the far half of its base only when it stands on it; the cylinder hides the far
    // half of the ellipse at the end its cap is not on: B when it stands, T upside down.
    QTest::newRow("cone base") << "cone" << false << QPointF(0.8, 0.1) << QPointF() << true;
    QTest::newRow("cylinder bottom") << "cylinder_3d" << false << QPointF(0.9, 0.1) << QPointF() << true;
    // Upside down the rectangle's height is negative: the half nearer the top of the screen, the one
    // the body hides, lies towards larger fractions.
    QTest::newRow("cylinder upside down, top") << "cylinder_3d" << true << QPointF(0.1, -0.1) << QPointF() << true;
}

// Outline solids draw their hidden edges dashed, one unit wide, whichever way up they stand. The
// painter is scaled by 4, so a dash is 16 + 4 pixels long and a gap 4, and both show along the edge.
void TestShapeDrawer::hiddenEdgesAreDashed()
{
    QFETCH(QString, kind);
    QFETCH(bool, upsideDown);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, arc);

    constexpr double scale = 4;
    const QRectF rect = upsideDown ? QRectF(5, 65, 60, -60) : QRectF(5, 5, 60, 60);
    QImage picture = canvas();
    {
        QPainter painter(&picture);
        painter.scale(scale, scale);
        ShapeDrawer().draw(&painter, kind, rect, base, false, 1);
    }
    const auto at = [&](double a, double b) {
        return QPointF(rect.x() + a * rect.width(), rect.y() + b * rect.height()) * scale;
    };
    QVector<QPointF> samples;
    if (arc) {
        // Well inside the half, away from the ends where the visible outline meets it.
        for (double t = 30; t <= 150; t += 0.25) {
            const double radians = qDegreesToRadians(t);
            samples.append(at(0.5 + 0.5 * std::cos(radians), from.x() - from.y() * std::sin(radians)));
        }
    } else {
        const QPointF a = at(from.x(), from.y());
        const QPointF b = at(to.x(), to.y());
        // Every half pixel, away from the ends where other edges meet it.
        const int steps = int(2 * QLineF(a, b).length());
        for (int i = steps / 10; i <= steps * 9 / 10; ++i)
            samples.append(a + (b - a) * (double(i) / steps));
    }
    int dashes = 0;
    int gaps = 0;
    bool inDash = false;
    for (const QPointF& p : qAsConst(samples)) {
        const int alpha = qAlpha(picture.pixel(int(std::floor(p.x())), int(std::floor(p.y()))));
        if (alpha >= 200 && !inDash) {
            inDash = true;
            ++dashes;
        } else if (alpha <= 20 && inDash) {
            inDash = false;
            ++gaps;
        }
    }
    QVERIFY2(dashes >= 2 && gaps >= 1, qPrintable(QStringLiteral("%1 dashes, %2 gaps").arg(dashes).arg(gaps)));
}

void TestShapeDrawer::nothingPainted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asPath");
    QTest::addColumn<QPolygonF>("points");

    const QPolygonF diagonal = polygon({{20, 20}, {200, 200}});
    QTest::newRow("unknown kind") << "hexagon" << false << diagonal;
    QTest::newRow("kinds are case-sensitive") << "Circle" << false << diagonal;
    QTest::newRow("LINE is not a line") << "LINE" << false << diagonal;
    QTest::newRow("triangle is a point-list kind only") << "triangle" << false << diagonal;
    QTest::newRow("empty kind") << "" << false << diagonal;
    QTest::newRow("rectangle kind along points") << "rect1" << true << diagonal;
    QTest::newRow("line of one point") << "line" << true << polygon({{50, 50}});
    QTest::newRow("arrow of one point") << "arrow1" << true << polygon({{50, 50}});
    QTest::newRow("arrow of no length") << "arrow1" << true << polygon({{50, 50}, {50, 50}});
    QTest::newRow("double arrow of no length") << "arrow2" << true << polygon({{50, 50}, {50, 50}});
}

void TestShapeDrawer::nothingPainted()
{
    QFETCH(QString, kind);
    QFETCH(bool, asPath);
    QFETCH(QPolygonF, points);

    const QImage picture =
        asPath ? drawnPath(kind, points, true, 5) : drawn(kind, QRectF(points.first(), points.last()), true, 5);
    QVERIFY(isBlank(picture));
}

// Every icon of the shapes panel beside the shape the drawer paints in the icon's frame, kept as a
// contact sheet to look at; the icon's lines lie on the drawn lines and the reverse, and dashed,
// dotted and solid lines keep their number of pieces.
void TestShapeDrawer::iconsShowTheDrawnShapes()
{
    QStringList onDisk = QDir(QStringLiteral(PAGEMOOR_SOURCE_DIR "/files/palette/shapes"))
                             .entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    QStringList listed;
    for (const IconFrame& icon : kIconFrames)
        listed << QString::fromLatin1(icon.kind) + QStringLiteral(".svg");
    QCOMPARE(listed.size(), 36);
    std::sort(listed.begin(), listed.end());
    QCOMPARE(onDisk, listed);

    const int cell = 128;
    const int columns = 6;
    QImage sheet(columns * (2 * cell + 24), 6 * (cell + 28), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    QStringList differing;
    int at = 0;
    for (const IconFrame& icon : kIconFrames) {
        const QString kind = QString::fromLatin1(icon.kind);
        const QImage shown = iconPicture(kind);
        QVERIFY2(!shown.isNull(), icon.kind);
        const QImage painted = drawnIcon(kind, icon.frame);

        const QPoint origin((at % columns) * (2 * cell + 24) + 8, (at / columns) * (cell + 28) + 4);
        sheetPainter.drawImage(QRect(origin, QSize(cell, cell)), shown);
        sheetPainter.drawImage(QRect(origin + QPoint(cell + 4, 0), QSize(cell, cell)), painted);
        sheetPainter.setPen(QColor(200, 200, 200));
        sheetPainter.drawRect(QRect(origin, QSize(2 * cell + 4, cell)));
        sheetPainter.setPen(Qt::black);
        sheetPainter.drawText(QRect(origin + QPoint(0, cell), QSize(2 * cell, 22)), Qt::AlignCenter, kind);
        ++at;

        // Within a pixel and a half of the icon's 64.
        const QVector<bool> iconInk = inkOf(shown);
        const QVector<bool> drawnInk = inkOf(painted);
        const double iconOnDrawn = shareNear(iconInk, drawnInk, 6);
        const double drawnOnIcon = shareNear(drawnInk, iconInk, 6);
        const int iconPieces = piecesOf(iconInk, 8);
        const int drawnPieces = piecesOf(drawnInk, 8);
        if (iconOnDrawn < 0.95 || drawnOnIcon < 0.95 || qAbs(iconPieces - drawnPieces) > qMax(1, drawnPieces / 5)) {
            differing << QStringLiteral("%1 (icon on drawn %2, drawn on icon %3, pieces %4 / %5)")
                             .arg(kind)
                             .arg(iconOnDrawn, 0, 'f', 3)
                             .arg(drawnOnIcon, 0, 'f', 3)
                             .arg(iconPieces)
                             .arg(drawnPieces);
        }
    }
    sheetPainter.end();
    const QString folder = grabFolder(QStringLiteral("grabs"));
    QVERIFY(sheet.save(folder + QStringLiteral("/shape_icons_contact_sheet.png")));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestShapeDrawer)
#include "tst_shapedrawer.moc"
