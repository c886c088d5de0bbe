/*
 * Draws another geometry's bending page with fewer triangles and with normals for lighting.
 * Positions and texture coordinates come straight from the page's vertex buffer; only the indexes
 * and the normals are made here. A new page, a new line step or a rebuilt grid goes through
 * rebuild(), which renews indexes, counts and normals, while a plain deformation renews the
 * normals alone. Without a page the counts are zero and nothing is drawn.
 */
#include "pagesurfacegeometry.h"

#include "pagegeometry.h"

#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>

#include <algorithm>

using Qt3DRender::QAttribute;
using Qt3DRender::QBuffer;

PageSurfaceGeometry::PageSurfaceGeometry(Qt3DCore::QNode* parent)
    : Qt3DRender::QGeometry(parent), indexBuffer(new QBuffer(this)), normalBuffer(new QBuffer(this)),
      positionAttribute(new QAttribute(this)), texCoordAttribute(new QAttribute(this)),
      normalAttribute(new QAttribute(this)), indexAttribute(new QAttribute(this))
{
    indexBuffer->setUsage(QBuffer::StaticDraw);
    normalBuffer->setUsage(QBuffer::DynamicDraw);

    PageGeometry::addPageAttributes(this, positionAttribute, texCoordAttribute, indexAttribute);
    indexAttribute->setBuffer(indexBuffer);

    // The page's vertex layout has no room for normals, so they sit in a buffer of their own, 12
    // bytes a vertex, in the same order as the positions.
    normalAttribute->setName(QAttribute::defaultNormalAttributeName());
    normalAttribute->setAttributeType(QAttribute::VertexAttribute);
    normalAttribute->setVertexBaseType(QAttribute::Float);
    normalAttribute->setVertexSize(3);
    normalAttribute->setByteOffset(0);
    normalAttribute->setByteStride(3 * sizeof(float));
    normalAttribute->setBuffer(normalBuffer);
    addAttribute(normalAttribute);
}

QByteArray PageSurfaceGeometry::gridNormals(const QVector<QVector3D>& grid, int rows, int columns)
{
    // A grid with fewer points than rows × columns would be read past its end, so it yields no
    // bytes.
    if (rows <= 0 || columns <= 0 || grid.size() < rows * columns)
        return QByteArray();
    QByteArray bytes(rows * columns * 3 * int(sizeof(float)), Qt::Uninitialized);
    float* out = reinterpret_cast<float*>(bytes.data());
    const auto at = [&](int row, int column) { return grid.at(row * columns + column); };
    for (int row = 0; row < rows; ++row) {
        // Inner points use the neighbours on both sides, edge points themselves and their one
        // neighbour: of 5 rows, row 2 spans rows 1 to 3 and row 0 spans rows 0 to 1.
        const int above = std::max(0, row - 1);
        const int below = std::min(rows - 1, row + 1);
        for (int column = 0; column < columns; ++column) {
            const int before = std::max(0, column - 1);
            const int after = std::min(columns - 1, column + 1);
            const QVector3D alongRow = at(row, after) - at(row, before);
            const QVector3D alongColumn = at(below, column) - at(above, column);
            // On a flat page whose columns run towards +x, rows running towards +y give (0, 0, 1)
            // and rows running towards -y give (0, 0, -1).
            QVector3D normal = QVector3D::crossProduct(alongRow, alongColumn);
            const float length = normal.length();
            // The length is zero when the grid has a single row or column or when neighbours
            // coincide; dividing by it would put NaN into the buffer.
            normal = length > 0.0f ? normal / length : QVector3D(0.0f, 0.0f, 1.0f);
            *out++ = normal.x();
            *out++ = normal.y();
            *out++ = normal.z();
        }
    }
    return bytes;
}

PageGeometry* PageSurfaceGeometry::page() const
{
    return source.data();
}

void PageSurfaceGeometry::setPage(PageGeometry* page)
{
    if (page == source)
        return;
    // The connections start at the page's mesh, not at the page, so the mesh is the sender to
    // disconnect. If the old page is already destroyed, `source` is null and Qt has dropped them
    // itself.
    if (source)
        disconnect(&source->core(), nullptr, this, nullptr);
    source = page;
    Qt3DRender::QBuffer* vertices = source ? source->vertexBufferNode() : nullptr;
    positionAttribute->setBuffer(vertices);
    texCoordAttribute->setBuffer(vertices);
    if (source) {
        connect(&source->core(), &PageCurlMesh::meshRebuilt, this, &PageSurfaceGeometry::rebuild);
        connect(&source->core(), &PageCurlMesh::verticesUpdated, this, &PageSurfaceGeometry::updateNormals);
    }
    // The new page may have built its grid long ago and will not signal that again, so its present
    // state is taken up at once.
    rebuild();
    emit pageChanged();
}

void PageSurfaceGeometry::setLineStep(int lineStep)
{
    // The clamped value is what gets compared: setting 0 or -3 while the step is 1 changes nothing
    // and emits nothing.
    const int wanted = std::max(1, lineStep);
    if (wanted == step)
        return;
    step = wanted;
    rebuild();
    emit lineStepChanged();
}

int PageSurfaceGeometry::indexCount() const
{
    return int(indexAttribute->count());
}

void PageSurfaceGeometry::rebuild()
{
    const PageCurlMesh* mesh = source ? &source->core() : nullptr;
    const int rows = mesh ? mesh->gridRowCount() : 0;
    const int columns = mesh ? mesh->gridColumnCount() : 0;
    const QByteArray indexes = PageCurlMesh::gridIndexData(rows, columns, step);
    indexBuffer->setData(indexes);
    // The step thins out the triangles, not the vertices: the indexes still point into the page's
    // full grid, so the counts are the full ones.
    const uint vertexCount = mesh ? uint(mesh->vertexCount()) : 0;
    positionAttribute->setCount(vertexCount);
    texCoordAttribute->setCount(vertexCount);
    normalAttribute->setCount(vertexCount);
    indexAttribute->setCount(uint(indexes.size() / int(sizeof(quint32))));
    updateNormals();
}

void PageSurfaceGeometry::updateNormals()
{
    const PageCurlMesh* mesh = source ? &source->core() : nullptr;
    if (!mesh) {
        normalBuffer->setData(QByteArray());
        return;
    }
    // Normals are taken over the full grid too, one for each shared vertex, so they follow the
    // fine bend even where the cells drawn are larger.
    normalBuffer->setData(gridNormals(mesh->deformedGrid(), mesh->gridRowCount(), mesh->gridColumnCount()));
}
