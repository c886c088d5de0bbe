#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVector3D>
#include <QVector>
#include <Qt3DRender/QGeometry>

class PageGeometry;

namespace Qt3DRender {
class QAttribute;
class QBuffer;
} // namespace Qt3DRender

// What the reader draws of a bending page: the page's own vertex buffer, shared and not copied, over
// a triangulation of every `lineStep`-th row and column of its grid (the last ones always among
// them). The page keeps its full grid and deforms every vertex of it; a software rasteriser pays for
// every small triangle it draws, and cells of two grid steps still bend by at most a degree or two
// each, which no one sees.
//
// It also gives each vertex the normal of the bent surface there ("vertexNormal", three floats), so
// that the page is lit per vertex: a software rasteriser would otherwise work the slope out again for
// every pixel.
class PageSurfaceGeometry : public Qt3DRender::QGeometry
{
    Q_OBJECT
    Q_PROPERTY(PageGeometry* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int lineStep READ lineStep WRITE setLineStep NOTIFY lineStepChanged)

public:
    explicit PageSurfaceGeometry(Qt3DCore::QNode* parent = nullptr);

    PageGeometry* page() const;
    void setPage(PageGeometry* page);
    int lineStep() const { return step; }
    void setLineStep(int lineStep);
    int indexCount() const;

    // The unit normals of a grid of rows × columns points (row after row), each across its
    // neighbours in its row and its column, as three 32-bit floats a point. The sign follows
    // row direction × column direction; a point without a slope gets (0, 0, 1).
    static QByteArray gridNormals(const QVector<QVector3D>& grid, int rows, int columns);

signals:
    void pageChanged();
    void lineStepChanged();

private:
    void rebuild();
    void updateNormals();

    QPointer<PageGeometry> source;
    int step = 1;
    Qt3DRender::QBuffer* indexBuffer = nullptr;
    Qt3DRender::QBuffer* normalBuffer = nullptr;
    Qt3DRender::QAttribute* positionAttribute = nullptr;
    Qt3DRender::QAttribute* texCoordAttribute = nullptr;
    Qt3DRender::QAttribute* normalAttribute = nullptr;
    Qt3DRender::QAttribute* indexAttribute = nullptr;
};
