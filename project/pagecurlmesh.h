#pragma once

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

class QMatrix4x4;

// The bending page of the reader without any GPU code: the grid, its indexes, the turn's state
// machine, the animation step and the deformation. It keeps the vertex buffer (x, y, z, u, v as
// 32-bit floats, 20 bytes a vertex) and the index buffer (32-bit unsigned) as byte arrays ready to
// upload; the geometry that shows it only copies them. All arithmetic is single precision.
class PageCurlMesh : public QObject
{
    Q_OBJECT

public:
    enum PageState
    {
        Idle = 0,
        Flip = 1,
        AutoFlip = 2,
        EndFlip = 3
    };
    Q_ENUM(PageState)

    static constexpr int VertexStride = 20;
    static constexpr int TexCoordOffset = 12;

    explicit PageCurlMesh(QObject* parent = nullptr);

    void init(const QRectF& setPageArea);
    void tick();
    bool checkMousePosition(const QVector2D& currentMousePosition) const;
    bool mousePressed(const QVector2D& currentMousePosition);
    bool mouseDragged(const QVector2D& currentMousePosition);
    bool mouseReleased();
    void setStartPosition(bool isLeftAnimation);
    void startAutoAnimation(bool isLeftAnimation);

    // c + (v − a) ÷ (b − a) × (d − c), clamped to the range between c and d; c when a and b coincide.
    static float map(float v, float a, float b, float c, float d);

    PageState pageState() const { return state; }
    bool isLeftSide() const { return isLeft; }
    bool isSuccess() const { return success; }
    int pageWidth() const { return width; }
    int pageHeight() const { return height; }
    QVector2D curlPoint() const { return curl; }
    QVector2D targetPoint() const { return target; }
    QVector2D velocityStep() const { return velocity; }
    float turnAngle() const { return angle; }
    float curlLift() const { return curlAmount; }
    QRectF hitRect() const { return hitArea; }
    const QVector<QVector3D>& flatGrid() const { return flatVertices; }
    const QVector<QVector3D>& deformedGrid() const { return vertices; }
    int vertexCount() const { return vertices.size(); }
    int indexCount() const { return indexBytes.size() / int(sizeof(quint32)); }
    const QByteArray& vertexData() const { return vertexBytes; }
    const QByteArray& indexData() const { return indexBytes; }
    int gridRowCount() const { return gridRows; }
    int gridColumnCount() const { return gridColumns; }

    // The triangles of a grid of rows × columns vertices (row after row) over the lines taken every
    // `every` rows and columns, the last row and column always among them, wound as the full grid's.
    // Every 1 gives indexData()'s triangles; a larger step covers the same page with bigger cells.
    static QByteArray gridIndexData(int rows, int columns, int every);

signals:
    void pageFliped(bool flipIsSuccess);
    void startAutoFlip();
    // The deformed vertices were written into the vertex data.
    void verticesUpdated();
    // init rebuilt the grid: both buffers changed size.
    void meshRebuilt();

private:
    void buildMesh();
    void deform();
    static float wholeTurn(float angle);
    QVector3D deformVertex(const QVector3D& flat, const QMatrix4x4* turnRotation, const QMatrix4x4& curlRotation) const;
    QVector2D scaledToSpeed(const QVector2D& v) const;

    bool isLeft = false;
    bool success = false;
    PageState state = Idle;
    int width = 0;
    int height = 0;
    float speed = 20.0f;
    QVector2D curl;
    QVector2D target;
    QVector2D lastMouse;
    float angle = 0.0f;
    float curlAmount = 0.0f;
    QVector2D velocity;
    QRectF pageArea;
    QRectF leftArea;
    QRectF rightArea;
    QRectF hitArea;
    int gridRows = 0;
    int gridColumns = 0;
    QVector<QVector3D> flatVertices;
    QVector<QVector3D> vertices;
    QByteArray vertexBytes;
    QByteArray indexBytes;
};
