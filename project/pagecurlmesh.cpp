/*
 * Bends a rectangular sheet into a page turn, computing each pose afresh from a flat grid so that
 * rounding never piles up. Input and animation steer one point, curl, in page coordinates where
 * the sheet turns about x = 0 and its free edge starts at x = width. While not Idle, tick derives
 * angle and curlAmount from that point and rewrites the vertex positions. init comes first, as it
 * sets the areas and builds the grid; setStartPosition then picks the side, and either press, drag
 * and release or startAutoAnimation drives the turn until pageFliped.
 */
#include "pagecurlmesh.h"

#include <QMatrix4x4>
#include <QtMath>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float DegreesToRadians = 0.017453292f;

// Rows and columns are taken every hundredth of the page. A page under 100 units would give a step
// of 0 (a division by zero when picking rows); it gets every row or column instead.
int gridStep(int size)
{
    return std::max(1, int(float(size) * 0.01f));
}

// The lines 0, step, 2·step … below size, and the last one, size − 1.
QVector<int> gridLines(int size, int step)
{
    QVector<int> lines;
    for (int i = 0; i < size; ++i) {
        // The last line is added even off the step, so the mesh reaches the far edge: size 250
        // with step 2 gives 0, 2 … 248, then 249.
        if (i % step == 0 || i == size - 1)
            lines.append(i);
    }
    return lines;
}

QVector<int> gridLines(int size)
{
    return gridLines(size, gridStep(size));
}

float textureCoordinate(int position, int size)
{
    return size > 1 ? float(position) / float(size - 1) : 0.0f;
}

QMatrix4x4 rotationAboutY(float degrees)
{
    QMatrix4x4 rotation;
    rotation.rotate(degrees, 0.0f, 1.0f, 0.0f);
    return rotation;
}

} // namespace

PageCurlMesh::PageCurlMesh(QObject* parent) : QObject(parent) {}

// Linear from a..b to c..d, clamped to the output range, which may run downwards: map(100, 0, 400,
// 180, 0) is 135. An input range of no width yields c.
float PageCurlMesh::map(float v, float a, float b, float c, float d)
{
    if (std::fabs(a - b) < FLT_EPSILON)
        return c;
    const float result = c + (v - a) / (b - a) * (d - c);
    return std::clamp(result, std::min(c, d), std::max(c, d));
}

// The state is complete before buildMesh emits meshRebuilt. The hit area starts on the left page
// until setStartPosition chooses one.
void PageCurlMesh::init(const QRectF& setPageArea)
{
    width = int(setPageArea.width());
    height = int(setPageArea.height());
    curl = QVector2D(float(width), float(height / 2));
    target = curl;
    angle = 0.0f;
    curlAmount = 0.0f;
    isLeft = false;
    success = false;
    state = Idle;
    pageArea = setPageArea;
    rightArea = setPageArea;
    leftArea = setPageArea;
    leftArea.moveTo(setPageArea.x() - width, setPageArea.y());
    hitArea = leftArea;
    speed = 20.0f;
    buildMesh();
}

void PageCurlMesh::buildMesh()
{
    const QVector<int> rows = gridLines(height);
    const QVector<int> columns = gridLines(width);
    const int perRow = columns.size();

    flatVertices.clear();
    flatVertices.reserve(rows.size() * perRow);
    // Each vertex takes five floats, position then texture coordinates, so VertexStride must be
    // the size of five floats.
    vertexBytes = QByteArray(rows.size() * perRow * VertexStride, Qt::Uninitialized);
    float* out = reinterpret_cast<float*>(vertexBytes.data());
    for (int i : rows) {
        for (int j : columns) {
            flatVertices.append(QVector3D(float(j), float(i), 0.0f));
            *out++ = float(j);
            *out++ = float(i);
            *out++ = 0.0f;
            *out++ = textureCoordinate(j, width);
            *out++ = textureCoordinate(i, height);
        }
    }
    vertices = flatVertices;

    gridRows = rows.size();
    gridColumns = perRow;
    indexBytes = gridIndexData(gridRows, gridColumns, 1);
    emit meshRebuilt();
}

// A larger step skips lines but still indexes the full grid, so columns stays the row stride: for
// 5 by 5 points and every = 2, the first cell has a = 2·5 + 2 = 12 and its upper-left corner at 0.
QByteArray PageCurlMesh::gridIndexData(int rows, int columns, int every)
{
    const int step = std::max(1, every);
    const QVector<int> rowLines = gridLines(rows, step);
    const QVector<int> columnLines = gridLines(columns, step);
    // With no rows and no columns both differences are −1, and their product would be one cell
    // that the loops never fill.
    const int cells = std::max(0, rowLines.size() - 1) * std::max(0, columnLines.size() - 1);
    QByteArray bytes(cells * 6 * int(sizeof(quint32)), Qt::Uninitialized);
    // Two triangles for every cell, named by its lower-right corner a: a, the upper-left corner, the
    // upper-right corner; then a, the lower-left corner, the upper-left corner.
    quint32* index = reinterpret_cast<quint32*>(bytes.data());
    for (int r = 1; r < rowLines.size(); ++r) {
        for (int k = 1; k < columnLines.size(); ++k) {
            const quint32 a = quint32(rowLines.at(r) * columns + columnLines.at(k));
            const quint32 above = quint32(rowLines.at(r - 1) * columns + columnLines.at(k));
            const quint32 left = quint32(rowLines.at(r) * columns + columnLines.at(k - 1));
            const quint32 aboveLeft = quint32(rowLines.at(r - 1) * columns + columnLines.at(k - 1));
            *index++ = a;
            *index++ = aboveLeft;
            *index++ = above;
            *index++ = a;
            *index++ = left;
            *index++ = aboveLeft;
        }
    }
    return bytes;
}

void PageCurlMesh::tick()
{
    if (state == Idle)
        return;
    if (state == AutoFlip || state == EndFlip) {
        // A tenth of the remaining way plus a constant step: from x = 400 towards 0 at velocity
        // −20, the next positions are 340 and 286. The constant part keeps the end from slowing to
        // a crawl.
        curl = curl + (target - curl) * 0.1f + velocity;
        const bool passed = (velocity.x() < 0 && target.x() > curl.x()) ||
                            (velocity.y() < 0 && target.y() > curl.y()) ||
                            (velocity.x() > 0 && target.x() < curl.x()) || (velocity.y() > 0 && target.y() < curl.y());
        // Overshooting on either axis snaps the whole point to the target, or it could swing
        // around it without ending.
        if (passed)
            curl = target;
        if (curl.distanceToPoint(target) < 2.0f) {
            state = Idle;
            emit pageFliped(success);
        }
    }
    // The last pose is still computed after pageFliped, from curl as directly connected slots
    // leave it.
    angle = map(curl.x(), 0.0f, float(width), 180.0f, 0.0f);
    // The height of the point gives −1 to 1, faded out as the sheet turns: y = 300 of 400 gives
    // 0.5, and at 135° a quarter of that, 0.125.
    curlAmount = map(curl.y(), 0.0f, float(height), -1.0f, 1.0f) * map(angle, 0.0f, 180.0f, 1.0f, 0.0f);
    deform();
}

bool PageCurlMesh::checkMousePosition(const QVector2D& currentMousePosition) const
{
    return hitArea.contains(currentMousePosition.toPoint());
}

// Refused while a flip is still running. The hit area is not consulted here; checkMousePosition
// answers that.
bool PageCurlMesh::mousePressed(const QVector2D& currentMousePosition)
{
    if (state != Idle)
        return false;
    state = Flip;
    lastMouse = currentMousePosition;
    curl = QVector2D(float(width), currentMousePosition.y() - float(pageArea.top()));
    return true;
}

bool PageCurlMesh::mouseDragged(const QVector2D& currentMousePosition)
{
    if (state != Flip && state != AutoFlip)
        return false;
    state = Flip;
    const QVector2D delta = currentMousePosition - lastMouse;
    lastMouse = currentMousePosition;
    // The left sheet is drawn mirrored, so dragging right by 30 takes curl.x from 400 to 370.
    float x = isLeft ? curl.x() - delta.x() : curl.x() + delta.x();
    float y = curl.y() + delta.y();
    // std::clamp would let a NaN through, and it would spread to every vertex.
    x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, float(width));
    y = std::isnan(y) ? 0.0f : std::clamp(y, 0.0f, float(height));
    curl = QVector2D(x, y);
    return true;
}

QVector2D PageCurlMesh::scaledToSpeed(const QVector2D& v) const
{
    const float length = v.length();
    // Normally the result has length speed; under one unit the vector is only multiplied, which
    // avoids dividing by zero and keeps a zero vector zero.
    return length < 1.0f ? v * speed : v * (speed / length);
}

bool PageCurlMesh::mouseReleased()
{
    if (state != Flip)
        return false;
    state = EndFlip;
    target.setY(float(height) * 0.5f);
    // The angle dates from the last tick, not from drags since. Past 90° the turn completes,
    // otherwise the sheet falls back.
    success = angle > 90.0f;
    target.setX(success ? 0.0f : float(width));
    velocity = scaledToSpeed(target - curl);
    emit startAutoFlip();
    return true;
}

// Neither curl nor state changes here, so a tick during a running flip replaces this flat pose.
void PageCurlMesh::setStartPosition(bool isLeftAnimation)
{
    pageArea = isLeftAnimation ? leftArea : rightArea;
    hitArea = pageArea;
    angle = 0.0f;
    curlAmount = 0.0f;
    isLeft = isLeftAnimation;
    deform();
}

// Call setStartPosition first: it sets pageArea and the mirroring, which the argument here does
// not. Any flip under way is replaced.
void PageCurlMesh::startAutoAnimation(bool isLeftAnimation)
{
    const int half = height / 2;
    const float left = float(pageArea.left());
    lastMouse = QVector2D(isLeftAnimation ? left : left + float(width), float(half));
    target = QVector2D(0.0f, float(half));
    curl = QVector2D(float(width), float(half) - float(pageArea.top()));
    velocity = scaledToSpeed(target - curl);
    success = true;
    state = EndFlip;
}

// The sheet first curls up to 50° at its free edge, then turns whole with that bend, and in the last
// 50° unbends while it lies down on the other side: how far it has turned whole at `angle`.
float PageCurlMesh::wholeTurn(float angle)
{
    if (angle <= 50.0f)
        return 0.0f;
    if (angle <= 130.0f)
        return angle - 50.0f;
    // At 150° this is 150 − 0.6·50 = 120, and the bend of 30° at the free edge makes up the rest.
    return angle - map(angle, 130.0f, 180.0f, 1.0f, 0.0f) * 50.0f;
}

// The rotations depend on the angle alone; the caller makes them once for the whole grid.
QVector3D PageCurlMesh::deformVertex(const QVector3D& flat, const QMatrix4x4* turnRotation,
                                     const QMatrix4x4& curlRotation) const
{
    const float x = flat.x();
    const float y = flat.y();
    const float w = float(width);
    const float h = float(height);
    const float a = angle;

    float bend = 0.0f;
    if (a <= 50.0f)
        bend = map(x, 0.0f, w, 0.0f, a);
    else if (a <= 130.0f)
        bend = map(x, 0.0f, w, 0.0f, 50.0f);
    else
        bend = map(x, 0.0f, w, 0.0f, 180.0f - a);
    const double radians = double(bend) * double(DegreesToRadians);
    // Each point swings about x = 0 by its own bend and keeps its distance from it.
    QVector3D flipped(float(std::cos(radians)) * x, y, float(std::sin(radians)) * x);
    if (turnRotation)
        flipped = turnRotation->map(flipped);

    // The corner lifts towards the top (positive amount) or the bottom (negative).
    const float d = map(a, 0.0f, 11.0f, 0.0f, 11.0f);
    float e = 0.0f;
    float yFromEdge = 0.0f;
    if (curlAmount > 0.0f) {
        e = map(y, 0.0f, h, 0.0f, curlAmount * d);
        yFromEdge = y;
    } else {
        e = map(y, h, 0.0f, 0.0f, -d * curlAmount);
        yFromEdge = h - y;
    }
    // The factor in brackets equals x / w, so nothing lifts at x = 0 and the free corner lifts
    // most. A zero width has no vertices, so the division never runs.
    const float z = yFromEdge * (1.0f - (w - x) / w) * std::sin(e * DegreesToRadians);
    const float k = map(a, 0.0f, 180.0f, 1.0f, 1.5f);
    const QVector3D curled = curlRotation.map(QVector3D(x - z * k, y, z));

    const float b = std::fabs(curlAmount);
    // Only x is mirrored, which also reverses the triangles' winding on the left sheet.
    const float mirror = isLeft ? -1.0f : 1.0f;
    return QVector3D((curled.x() * b + flipped.x() * (1.0f - b)) * mirror, curled.y() * b + flipped.y() * (1.0f - b),
                     curled.z() * b + flipped.z() * (1.0f - b));
}

void PageCurlMesh::deform()
{
    const float turn = wholeTurn(angle);
    // Negative, so that the turn adds to the bend instead of undoing it.
    const QMatrix4x4 turnRotation = rotationAboutY(-turn);
    const QMatrix4x4 curlRotation = rotationAboutY(-angle);
    const QMatrix4x4* turned = turn != 0.0f ? &turnRotation : nullptr;
    float* out = reinterpret_cast<float*>(vertexBytes.data());
    for (int n = 0; n < flatVertices.size(); ++n) {
        const QVector3D v = deformVertex(flatVertices.at(n), turned, curlRotation);
        vertices[n] = v;
        // Only the position is overwritten; the texture coordinates stay as buildMesh wrote them.
        float* position = out + n * (VertexStride / int(sizeof(float)));
        position[0] = v.x();
        position[1] = v.y();
        position[2] = v.z();
    }
    emit verticesUpdated();
}
