#pragma once

#include "pagecurlmesh.h"

#include <QQmlEngine>
#include <Qt3DRender/QGeometry>

namespace Qt3DRender {
class QAttribute;
class QBuffer;
} // namespace Qt3DRender

// The turning page of the reader's 3-D scene. All the mesh work is done by PageCurlMesh; this
// geometry only hands its vertex and index bytes to Qt 3D whenever they change.
class PageGeometry : public Qt3DRender::QGeometry
{
    Q_OBJECT
    Q_PROPERTY(PageState pageState READ pageState NOTIFY pageStateChanged)
    // How far the page reaches now, in its own units from the spine: the least x, the greatest x and
    // the greatest z (towards the viewer) of its deformed vertices.
    Q_PROPERTY(QVector3D reach READ reach NOTIFY reachChanged)

public:
    enum PageState
    {
        Idle = PageCurlMesh::Idle,
        Flip = PageCurlMesh::Flip,
        AutoFlip = PageCurlMesh::AutoFlip,
        EndFlip = PageCurlMesh::EndFlip
    };
    Q_ENUM(PageState)

    explicit PageGeometry(Qt3DCore::QNode* parent = nullptr);

    PageState pageState() const { return PageState(mesh.pageState()); }
    QVector3D reach() const { return currentReach; }
    const PageCurlMesh& core() const { return mesh; }
    // The deformed vertices as Qt 3D holds them, for a surface that draws them another way.
    Qt3DRender::QBuffer* vertexBufferNode() const { return vertexBuffer; }
    // Describes the page's vertex layout (position at 0, texture coordinate at 12, stride 20; 32-bit
    // unsigned indexes) on the three attributes and adds them to `geometry`; buffers are the caller's.
    static void addPageAttributes(Qt3DRender::QGeometry* geometry, Qt3DRender::QAttribute* position,
                                  Qt3DRender::QAttribute* texCoord, Qt3DRender::QAttribute* index);

    Q_INVOKABLE void init(const QString& name, const QRectF& setPageArea);
    Q_INVOKABLE void tick();
    Q_INVOKABLE bool checkMousePosition(const QVector2D& currentMousePosition);
    Q_INVOKABLE bool mousePressed(const QVector2D& currentMousePosition);
    Q_INVOKABLE bool mouseDragged(const QVector2D& currentMousePosition);
    Q_INVOKABLE bool mouseReleased();
    Q_INVOKABLE void setStartPosition(bool isLeftAnimation);
    Q_INVOKABLE void startAutoAnimation(bool isLeftAnimation);

signals:
    void pageFliped(bool flipIsSuccess);
    void startAutoFlip();
    void pageStateChanged();
    void reachChanged();

private:
    void uploadVertices();
    void uploadMesh();
    void notifyStateChange(PageCurlMesh::PageState before);
    void measureReach();

    PageCurlMesh mesh;
    QVector3D currentReach;
    Qt3DRender::QBuffer* vertexBuffer = nullptr;
    Qt3DRender::QBuffer* indexBuffer = nullptr;
    Qt3DRender::QAttribute* positionAttribute = nullptr;
    Qt3DRender::QAttribute* texCoordAttribute = nullptr;
    Qt3DRender::QAttribute* indexAttribute = nullptr;
};
