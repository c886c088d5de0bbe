#include "pagegeometry.h"

#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>

using Qt3DRender::QAttribute;
using Qt3DRender::QBuffer;

PageGeometry::PageGeometry(Qt3DCore::QNode* parent)
    : Qt3DRender::QGeometry(parent)
    , vertexBuffer(new QBuffer(this))
    , indexBuffer(new QBuffer(this))
    , positionAttribute(new QAttribute(this))
    , texCoordAttribute(new QAttribute(this))
    , indexAttribute(new QAttribute(this))
{
    vertexBuffer->setUsage(QBuffer::DynamicDraw);
    indexBuffer->setUsage(QBuffer::StaticDraw);

    positionAttribute->setName(QAttribute::defaultPositionAttributeName());
    positionAttribute->setAttributeType(QAttribute::VertexAttribute);
    positionAttribute->setVertexBaseType(QAttribute::Float);
    positionAttribute->setVertexSize(3);
    positionAttribute->setByteOffset(0);
    positionAttribute->setByteStride(PageCurlMesh::VertexStride);
    positionAttribute->setBuffer(vertexBuffer);

    texCoordAttribute->setName(QAttribute::defaultTextureCoordinateAttributeName());
    texCoordAttribute->setAttributeType(QAttribute::VertexAttribute);
    texCoordAttribute->setVertexBaseType(QAttribute::Float);
    texCoordAttribute->setVertexSize(2);
    texCoordAttribute->setByteOffset(PageCurlMesh::TexCoordOffset);
    texCoordAttribute->setByteStride(PageCurlMesh::VertexStride);
    texCoordAttribute->setBuffer(vertexBuffer);

    indexAttribute->setAttributeType(QAttribute::IndexAttribute);
    indexAttribute->setVertexBaseType(QAttribute::UnsignedInt);
    indexAttribute->setBuffer(indexBuffer);

    addAttribute(positionAttribute);
    addAttribute(texCoordAttribute);
    addAttribute(indexAttribute);
    setBoundingVolumePositionAttribute(positionAttribute);

    connect(&mesh, &PageCurlMesh::pageFliped, this, &PageGeometry::pageFliped);
    connect(&mesh, &PageCurlMesh::startAutoFlip, this, &PageGeometry::startAutoFlip);
    connect(&mesh, &PageCurlMesh::verticesUpdated, this, &PageGeometry::uploadVertices);
    connect(&mesh, &PageCurlMesh::meshRebuilt, this, &PageGeometry::uploadMesh);
}

void PageGeometry::uploadVertices()
{
    vertexBuffer->setData(mesh.vertexData());
}

void PageGeometry::uploadMesh()
{
    vertexBuffer->setData(mesh.vertexData());
    indexBuffer->setData(mesh.indexData());
    positionAttribute->setCount(uint(mesh.vertexCount()));
    texCoordAttribute->setCount(uint(mesh.vertexCount()));
    indexAttribute->setCount(uint(mesh.indexCount()));
}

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
