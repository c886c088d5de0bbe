#include "pagesurfacegeometry.h"

#include "pagegeometry.h"

#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>

#include <algorithm>

using Qt3DRender::QAttribute;
using Qt3DRender::QBuffer;

PageSurfaceGeometry::PageSurfaceGeometry(Qt3DCore::QNode* parent)
    : Qt3DRender::QGeometry(parent), indexBuffer(new QBuffer(this)), positionAttribute(new QAttribute(this)),
      texCoordAttribute(new QAttribute(this)), indexAttribute(new QAttribute(this))
{
    indexBuffer->setUsage(QBuffer::StaticDraw);

    PageGeometry::addPageAttributes(this, positionAttribute, texCoordAttribute, indexAttribute);
    indexAttribute->setBuffer(indexBuffer);
}

PageGeometry* PageSurfaceGeometry::page() const
{
    return source.data();
}

void PageSurfaceGeometry::setPage(PageGeometry* page)
{
    if (page == source)
        return;
    if (source)
        disconnect(&source->core(), nullptr, this, nullptr);
    source = page;
    Qt3DRender::QBuffer* vertices = source ? source->vertexBufferNode() : nullptr;
    positionAttribute->setBuffer(vertices);
    texCoordAttribute->setBuffer(vertices);
    if (source)
        connect(&source->core(), &PageCurlMesh::meshRebuilt, this, &PageSurfaceGeometry::rebuild);
    rebuild();
    emit pageChanged();
}

void PageSurfaceGeometry::setLineStep(int lineStep)
{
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
    const uint vertexCount = mesh ? uint(mesh->vertexCount()) : 0;
    positionAttribute->setCount(vertexCount);
    texCoordAttribute->setCount(vertexCount);
    indexAttribute->setCount(uint(indexes.size() / int(sizeof(quint32))));
}
