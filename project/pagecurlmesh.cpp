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

QVector<int> gridLines(int size)
{
    QVector<int> lines;
    const int step = gridStep(size);
    for (int i = 0; i < size; ++i) {
        if (i % step == 0 || i == size - 1)
            lines.append(i);
    }
    return lines;
}

float textureCoordinate(int position, int size)
{
    return size > 1 ? float(position) / float(size - 1) : 0.0f;
}

QVector3D rotatedAboutY(const QVector3D& point, float degrees)
{
    QMatrix4x4 rotation;
    rotation.rotate(degrees, 0.0f, 1.0f, 0.0f);
    return rotation.map(point);
}

} // namespace

PageCurlMesh::PageCurlMesh(QObject* parent)
    : QObject(parent)
{
}

float PageCurlMesh::map(float v, float a, float b, float c, float d)
{
    if (std::fabs(a - b) < FLT_EPSILON)
        return c;
    const float result = c + (v - a) / (b - a) * (d - c);
    return std::clamp(result, std::min(c, d), std::max(c, d));
}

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

    // Two triangles for every cell, named by its lower-right corner a.
    const int cells = std::max(0, rows.size() - 1) * std::max(0, perRow - 1);
    indexBytes = QByteArray(cells * 6 * int(sizeof(quint32)), Qt::Uninitialized);
    quint32* index = reinterpret_cast<quint32*>(indexBytes.data());
    for (int r = 1; r < rows.size(); ++r) {
        for (int k = 1; k < perRow; ++k) {
            const quint32 a = quint32(r * perRow + k);
            const quint32 c = quint32(perRow);
            *index++ = a;
            *index++ = a - c - 1;
            *index++ = a - c;
            *index++ = a;
            *index++ = a - 1;
            *index++ = a - c - 1;
        }
    }
    emit meshRebuilt();
}

void PageCurlMesh::tick()
{
    if (state == Idle)
        return;
    if (state == AutoFlip || state == EndFlip) {
        curl = curl + (target - curl) * 0.1f + velocity;
        const bool passed = (velocity.x() < 0 && target.x() > curl.x()) || (velocity.y() < 0 && target.y() > curl.y())
            || (velocity.x() > 0 && target.x() < curl.x()) || (velocity.y() > 0 && target.y() < curl.y());
        if (passed)
            curl = target;
        if (curl.distanceToPoint(target) < 2.0f) {
            state = Idle;
            emit pageFliped(success);
        }
    }
    angle = map(curl.x(), 0.0f, float(width), 180.0f, 0.0f);
    curlAmount = map(curl.y(), 0.0f, float(height), -1.0f, 1.0f) * map(angle, 0.0f, 180.0f, 1.0f, 0.0f);
    deform();
}

bool PageCurlMesh::checkMousePosition(const QVector2D& currentMousePosition) const
{
    return hitArea.contains(currentMousePosition.toPoint());
}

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
    float x = isLeft ? curl.x() - delta.x() : curl.x() + delta.x();
    float y = curl.y() + delta.y();
    x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, float(width));
    y = std::isnan(y) ? 0.0f : std::clamp(y, 0.0f, float(height));
    curl = QVector2D(x, y);
    return true;
}

QVector2D PageCurlMesh::scaledToSpeed(const QVector2D& v) const
{
    const float length = v.length();
    return length < 1.0f ? v * speed : v * (speed / length);
}

bool PageCurlMesh::mouseReleased()
{
    if (state != Flip)
        return false;
    state = EndFlip;
    target.setY(float(height) * 0.5f);
    success = angle > 90.0f;
    target.setX(success ? 0.0f : float(width));
    velocity = scaledToSpeed(target - curl);
    emit startAutoFlip();
    return true;
}

void PageCurlMesh::setStartPosition(bool isLeftAnimation)
{
    pageArea = isLeftAnimation ? leftArea : rightArea;
    hitArea = pageArea;
    angle = 0.0f;
    curlAmount = 0.0f;
    isLeft = isLeftAnimation;
    deform();
}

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

QVector3D PageCurlMesh::deformVertex(const QVector3D& flat) const
{
    const float x = flat.x();
    const float y = flat.y();
    const float w = float(width);
    const float h = float(height);
    const float a = angle;

    // The sheet first curls up to 50° at its free edge, then turns whole with that bend, and in the
    // last 50° unbends while it lies down on the other side.
    float bend = 0.0f;
    float turn = 0.0f;
    if (a <= 50.0f) {
        bend = map(x, 0.0f, w, 0.0f, a);
    } else if (a <= 130.0f) {
        bend = map(x, 0.0f, w, 0.0f, 50.0f);
        turn = a - 50.0f;
    } else {
        bend = map(x, 0.0f, w, 0.0f, 180.0f - a);
        turn = a - map(a, 130.0f, 180.0f, 1.0f, 0.0f) * 50.0f;
    }
    const double radians = double(bend) * double(DegreesToRadians);
    QVector3D flipped(float(std::cos(radians)) * x, y, float(std::sin(radians)) * x);
    if (turn != 0.0f)
        flipped = rotatedAboutY(flipped, -turn);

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
    const float z = yFromEdge * (1.0f - (w - x) / w) * std::sin(e * DegreesToRadians);
    const float k = map(a, 0.0f, 180.0f, 1.0f, 1.5f);
    const QVector3D curled = rotatedAboutY(QVector3D(x - z * k, y, z), -a);

    const float b = std::fabs(curlAmount);
    const float mirror = isLeft ? -1.0f : 1.0f;
    return QVector3D((curled.x() * b + flipped.x() * (1.0f - b)) * mirror, curled.y() * b + flipped.y() * (1.0f - b),
        curled.z() * b + flipped.z() * (1.0f - b));
}

void PageCurlMesh::deform()
{
    float* out = reinterpret_cast<float*>(vertexBytes.data());
    for (int n = 0; n < flatVertices.size(); ++n) {
        const QVector3D v = deformVertex(flatVertices.at(n));
        vertices[n] = v;
        float* position = out + n * (VertexStride / int(sizeof(float)));
        position[0] = v.x();
        position[1] = v.y();
        position[2] = v.z();
    }
    emit verticesUpdated();
}
