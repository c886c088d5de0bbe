/*
 * Carries a bending page into Qt 3D: a PageCurlMesh computes the vertices, and the buffers and
 * attributes here hold its bytes for drawing. QML calls are forwarded to the mesh, and its signals
 * bring the results back, so an upload runs in the middle of a call such as tick(), not after it.
 * A rebuilt grid replaces both buffers and the counts, a deformation only the vertices. The calls
 * that can report a state change compare the mesh's state before and after.
 */
#include "pagegeometry.h"

#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>

#include <algorithm>

using Qt3DRender::QAttribute;
using Qt3DRender::QBuffer;

PageGeometry::PageGeometry(Qt3DCore::QNode* parent)
    : Qt3DRender::QGeometry(parent), vertexBuffer(new QBuffer(this)), indexBuffer(new QBuffer(this)),
      positionAttribute(new QAttribute(this)), texCoordAttribute(new QAttribute(this)),
      indexAttribute(new QAttribute(this))
{
    // The vertex bytes are replaced at every deformation, the indexes only when the grid is
    // rebuilt, hence the two usage hints.
    vertexBuffer->setUsage(QBuffer::DynamicDraw);
    indexBuffer->setUsage(QBuffer::StaticDraw);

    addPageAttributes(this, positionAttribute, texCoordAttribute, indexAttribute);
    // Positions and texture coordinates are interleaved in one buffer and differ only in offset
    // and size, so one upload serves both.
    positionAttribute->setBuffer(vertexBuffer);
    texCoordAttribute->setBuffer(vertexBuffer);
    indexAttribute->setBuffer(indexBuffer);

    connect(&mesh, &PageCurlMesh::pageFliped, this, &PageGeometry::pageFliped);
    connect(&mesh, &PageCurlMesh::startAutoFlip, this, &PageGeometry::startAutoFlip);
    connect(&mesh, &PageCurlMesh::verticesUpdated, this, &PageGeometry::uploadVertices);
    connect(&mesh, &PageCurlMesh::meshRebuilt, this, &PageGeometry::uploadMesh);
}

void PageGeometry::addPageAttributes(Qt3DRender::QGeometry* geometry, QAttribute* position, QAttribute* texCoord,
                                     QAttribute* index)
{
    position->setName(QAttribute::defaultPositionAttributeName());
    position->setAttributeType(QAttribute::VertexAttribute);
    position->setVertexBaseType(QAttribute::Float);
    position->setVertexSize(3);
    position->setByteOffset(0);
    position->setByteStride(PageCurlMesh::VertexStride);

    texCoord->setName(QAttribute::defaultTextureCoordinateAttributeName());
    texCoord->setAttributeType(QAttribute::VertexAttribute);
    texCoord->setVertexBaseType(QAttribute::Float);
    texCoord->setVertexSize(2);
    texCoord->setByteOffset(PageCurlMesh::TexCoordOffset);
    texCoord->setByteStride(PageCurlMesh::VertexStride);

    index->setAttributeType(QAttribute::IndexAttribute);
    index->setVertexBaseType(QAttribute::UnsignedInt);

    geometry->addAttribute(position);
    geometry->addAttribute(texCoord);
    geometry->addAttribute(index);
    geometry->setBoundingVolumePositionAttribute(position);
}

void PageGeometry::uploadVertices()
{
    vertexBuffer->setData(mesh.vertexData());
    measureReach();
}

// Both upload paths end here, so `reach` matches the vertices just uploaded. Vertices with x from
// -3 to 5 and z up to 2 give (-3, 5, 2); an empty grid gives (0, 0, 0).
void PageGeometry::measureReach()
{
    const QVector<QVector3D>& vertices = mesh.deformedGrid();
    QVector3D reach;
    if (!vertices.isEmpty()) {
        float least = vertices.first().x();
        float greatest = least;
        float lift = vertices.first().z();
        for (const QVector3D& v : vertices) {
            least = std::min(least, v.x());
            greatest = std::max(greatest, v.x());
            lift = std::max(lift, v.z());
        }
        reach = QVector3D(least, greatest, lift);
    }
    // An unchanged reach stays silent, so bindings on it are not evaluated again at each step.
    if (reach == currentReach)
        return;
    currentReach = reach;
    emit reachChanged();
}

void PageGeometry::uploadMesh()
{
    // The counts must follow the buffers: with the old ones, a smaller grid would be read past its
    // end and a larger one drawn in part.
    vertexBuffer->setData(mesh.vertexData());
    indexBuffer->setData(mesh.indexData());
    positionAttribute->setCount(uint(mesh.vertexCount()));
    texCoordAttribute->setCount(uint(mesh.vertexCount()));
    indexAttribute->setCount(uint(mesh.indexCount()));
    measureReach();
}

// `before` must be taken ahead of the mesh call. As this runs once that call has returned,
// pageStateChanged comes after the signals the mesh emitted during it, and several changes within
// one call are reported once, or not at all if the state ends where it began.
void PageGeometry::notifyStateChange(PageCurlMesh::PageState before)
{
    if (mesh.pageState() != before)
        emit pageStateChanged();
}

void PageGeometry::init(const QString& name, const QRectF& setPageArea)
{
    setObjectName(name);
    const auto before = mesh.pageState();
    mesh.init(setPageArea);
    notifyStateChange(before);
}

void PageGeometry::tick()
{
    const auto before = mesh.pageState();
    mesh.tick();
    notifyStateChange(before);
}

bool PageGeometry::checkMousePosition(const QVector2D& currentMousePosition)
{
    return mesh.checkMousePosition(currentMousePosition);
}

bool PageGeometry::mousePressed(const QVector2D& currentMousePosition)
{
    const auto before = mesh.pageState();
    const bool accepted = mesh.mousePressed(currentMousePosition);
    notifyStateChange(before);
    return accepted;
}

bool PageGeometry::mouseDragged(const QVector2D& currentMousePosition)
{
    const auto before = mesh.pageState();
    const bool accepted = mesh.mouseDragged(currentMousePosition);
    notifyStateChange(before);
    return accepted;
}

bool PageGeometry::mouseReleased()
{
    const auto before = mesh.pageState();
    const bool accepted = mesh.mouseReleased();
    notifyStateChange(before);
    return accepted;
}

void PageGeometry::setStartPosition(bool isLeftAnimation)
{
    mesh.setStartPosition(isLeftAnimation);
}

void PageGeometry::startAutoAnimation(bool isLeftAnimation)
{
    const auto before = mesh.pageState();
    mesh.startAutoAnimation(isLeftAnimation);
    notifyStateChange(before);
}
