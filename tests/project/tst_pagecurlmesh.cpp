// The reader's bending page: grid layout, turn state machine, animation and deformation, checked
// against hand-worked numbers; and the Qt 3D geometry that uploads the mesh.

#include "pagecurlmesh.h"
#include "pagegeometry.h"
#include "pagesurfacegeometry.h"

#include <QSignalSpy>
#include <Qt3DRender/QAttribute>
#include <Qt3DRender/QBuffer>
#include <QtMath>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

struct Vertex
{
    float x, y, z, u, v;
};

Vertex vertexAt(const PageCurlMesh& mesh, int n)
{
    Vertex vertex;
    memcpy(&vertex, mesh.vertexData().constData() + n * 20, sizeof(vertex));
    return vertex;
}

quint32 indexAt(const PageCurlMesh& mesh, int n)
{
    quint32 index;
    memcpy(&index, mesh.indexData().constData() + n * 4, sizeof(index));
    return index;
}

bool near(float a, float b, float tolerance = 1e-3f)
{
    return std::fabs(a - b) <= tolerance;
}

struct PageAttributes
{
    Qt3DRender::QAttribute* position = nullptr;
    Qt3DRender::QAttribute* texCoord = nullptr;
    Qt3DRender::QAttribute* index = nullptr;
};

PageAttributes pageAttributes(const Qt3DRender::QGeometry& geometry)
{
    PageAttributes found;
    for (Qt3DRender::QAttribute* attribute : geometry.attributes()) {
        if (attribute->attributeType() == Qt3DRender::QAttribute::IndexAttribute)
            found.index = attribute;
        else if (attribute->name() == Qt3DRender::QAttribute::defaultPositionAttributeName())
            found.position = attribute;
        else if (attribute->name() == Qt3DRender::QAttribute::defaultTextureCoordinateAttributeName())
            found.texCoord = attribute;
    }
    return found;
}

// Ticks until the turn ends; returns the number of ticks taken, or -1 when it never ends.
int tickUntilIdle(PageCurlMesh& mesh, int limit = 1000)
{
    for (int n = 1; n <= limit; ++n) {
        mesh.tick();
        if (mesh.pageState() == PageCurlMesh::Idle)
            return n;
    }
    return -1;
}

} // namespace

class TestPageCurlMesh : public QObject
{
    Q_OBJECT

private slots:
    void gridLayout_data();
    void gridLayout();
    void degeneratePagesBuildNoBrokenNumbers();
    void releaseDecidesTheSide_data();
    void releaseDecidesTheSide();
    void overshootSnapsAndFinishesInTheSameTick_data();
    void overshootSnapsAndFinishesInTheSameTick();
    void autoAnimationTurnsTheSheetOver();
    void unturnedPageIsTheFlatGrid_data();
    void unturnedPageIsTheFlatGrid();
    void halfTurnedVertexFollowsBendAndTurn_data();
    void halfTurnedVertexFollowsBendAndTurn();
    void hitAreaFollowsTheStartSide();
    void dragMovesAndClampsTheCurl_data();
    void dragMovesAndClampsTheCurl();
    void callsOutOfStateChangeNothing();
    void geometryUploadsWhatTheMeshComputes();
    void coarserGridIndexes_data();
    void coarserGridIndexes();
    void coarserGridCoversThePageAlike_data();
    void coarserGridCoversThePageAlike();
    void surfaceDrawsThePageVerticesCoarser();
    void gridNormals_data();
    void gridNormals();
    void surfaceNormalsFollowTheBentSheet();
    void geometryReachFollowsTheSheet();
};

void TestPageCurlMesh::gridLayout_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<float>("secondColumnX");
    QTest::addColumn<float>("secondRowY");

    // Steps of a hundredth: 10 and 7 units, plus the last column 999 and last row 699.
    QTest::newRow("1000x700") << QSizeF(1000, 700) << 101 << 101 << 10.0f << 7.0f;
    // Steps 2 and 3: 0..248 and 249; 0..297 and 299.
    QTest::newRow("250x300") << QSizeF(250, 300) << 126 << 101 << 2.0f << 3.0f;
    // Fractions are cut off: 1000.9 x 700.5 is the 1000 x 700 page.
    QTest::newRow("fractional") << QSizeF(1000.9, 700.5) << 101 << 101 << 10.0f << 7.0f;
    // Under 100 units the step is 1: every column and row.
    QTest::newRow("50x40 small page") << QSizeF(50, 40) << 50 << 40 << 1.0f << 1.0f;
    QTest::newRow("99x150 narrow page") << QSizeF(99, 150) << 99 << 150 << 1.0f << 1.0f;
}

void TestPageCurlMesh::gridLayout()
{
    QFETCH(QSizeF, size);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(float, secondColumnX);
    QFETCH(float, secondRowY);

    PageCurlMesh mesh;
    mesh.init(QRectF(QPointF(30, 40), size));
    const int width = int(size.width());
    const int height = int(size.height());

    QCOMPARE(mesh.vertexCount(), columns * rows);
    QCOMPARE(mesh.vertexData().size(), columns * rows * 20);
    QCOMPARE(mesh.indexCount(), (columns - 1) * (rows - 1) * 6);
    QCOMPARE(mesh.indexData().size(), (columns - 1) * (rows - 1) * 6 * 4);

    const Vertex first = vertexAt(mesh, 0);
    QCOMPARE(first.x, 0.0f);
    QCOMPARE(first.y, 0.0f);
    QCOMPARE(first.u, 0.0f);
    QCOMPARE(first.v, 0.0f);
    QCOMPARE(vertexAt(mesh, 1).x, secondColumnX);
    QCOMPARE(vertexAt(mesh, columns).y, secondRowY);

    const Vertex lastOfFirstRow = vertexAt(mesh, columns - 1);
    QCOMPARE(lastOfFirstRow.x, float(width - 1));
    QCOMPARE(lastOfFirstRow.u, 1.0f);
    const Vertex last = vertexAt(mesh, columns * rows - 1);
    QCOMPARE(last.x, float(width - 1));
    QCOMPARE(last.y, float(height - 1));
    QCOMPARE(last.z, 0.0f);
    QCOMPARE(last.v, 1.0f);

    // The first cell's two triangles: lower-right corner a = columns + 1.
    const quint32 a = quint32(columns + 1);
    const quint32 c = quint32(columns);
    const QVector<quint32> firstCell{a, a - c - 1, a - c, a, a - 1, a - c - 1};
    for (int n = 0; n < 6; ++n)
        QCOMPARE(indexAt(mesh, n), firstCell.at(n));
    // The last cell ends on the last vertex.
    QCOMPARE(indexAt(mesh, mesh.indexCount() - 6), quint32(columns * rows - 1));
    for (int n = 0; n < mesh.indexCount(); ++n)
        QVERIFY(indexAt(mesh, n) < quint32(mesh.vertexCount()));
}

void TestPageCurlMesh::degeneratePagesBuildNoBrokenNumbers()
{
    PageCurlMesh mesh;
    mesh.init(QRectF(0, 0, 0, 0));
    QCOMPARE(mesh.vertexCount(), 0);
    QCOMPARE(mesh.indexCount(), 0);
    mesh.setStartPosition(false);
    QVERIFY(mesh.mousePressed(QVector2D(0, 0)));
    QVERIFY(mesh.mouseDragged(QVector2D(5, 5)));
    mesh.tick();
    QCOMPARE(mesh.turnAngle(), 180.0f);

    // One unit wide: a single column, whose texture u must be a number.
    mesh.init(QRectF(0, 0, 1, 120));
    QCOMPARE(mesh.vertexCount(), 120);
    QCOMPARE(mesh.indexCount(), 0);
    for (int n = 0; n < mesh.vertexCount(); ++n) {
        const Vertex vertex = vertexAt(mesh, n);
        QVERIFY(std::isfinite(vertex.u) && std::isfinite(vertex.v));
    }
}

void TestPageCurlMesh::releaseDecidesTheSide_data()
{
    QTest::addColumn<float>("dragToX");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("success");
    QTest::addColumn<float>("targetX");

    // Pressed at the free edge (x 1000 of a 1000-unit page) and dragged left.
    QTest::newRow("exactly 90 degrees falls back") << 500.0f << 90.0f << false << 1000.0f;
    QTest::newRow("under 90 falls back") << 600.0f << 72.0f << false << 1000.0f;
    QTest::newRow("past 90 turns over") << 400.0f << 108.0f << true << 0.0f;
}

void TestPageCurlMesh::releaseDecidesTheSide()
{
    QFETCH(float, dragToX);
    QFETCH(float, angle);
    QFETCH(bool, success);
    QFETCH(float, targetX);

    PageCurlMesh mesh;
    mesh.init(QRectF(0, 0, 1000, 700));
    mesh.setStartPosition(false);
    QSignalSpy autoFlip(&mesh, &PageCurlMesh::startAutoFlip);
    QVERIFY(mesh.mousePressed(QVector2D(1000, 350)));
    QVERIFY(mesh.mouseDragged(QVector2D(dragToX, 350)));
    mesh.tick();
    QCOMPARE(mesh.turnAngle(), angle);
    QVERIFY(mesh.mouseReleased());
    QCOMPARE(mesh.pageState(), PageCurlMesh::EndFlip);
    QCOMPARE(mesh.isSuccess(), success);
    QCOMPARE(mesh.targetPoint(), QVector2D(targetX, 350));
    QCOMPARE(autoFlip.count(), 1);
    // Velocity: the way to the target at 20 units a tick.
    QCOMPARE(mesh.velocityStep(), QVector2D(targetX > dragToX ? 20.0f : -20.0f, 0.0f));
}

void TestPageCurlMesh::overshootSnapsAndFinishesInTheSameTick_data()
{
    QTest::addColumn<QVector2D>("press");
    QTest::addColumn<QVector2D>("dragTo");
    QTest::addColumn<QVector<float>>("beforeSnap");
    QTest::addColumn<bool>("alongX");
    QTest::addColumn<QVector2D>("target");
    QTest::addColumn<bool>("success");

    // curl x 100 → 70 → 43 → 18.7 → −3.17 passes 0: snapped onto the target in the fourth tick.
    QTest::newRow("x overshoot, turned over")
        << QVector2D(1000, 350) << QVector2D(100, 350) << QVector<float>{70.0f, 43.0f, 18.7f} << true
        << QVector2D(0, 350) << true;
    // curl y 100 → 145 → 185.5 → 221.95 → 254.755 → 284.28 → 310.85 → 334.77 → 356.29 passes 350.
    QTest::newRow("y overshoot, falls back")
        << QVector2D(1000, 0) << QVector2D(1000, 100)
        << QVector<float>{145.0f, 185.5f, 221.95f, 254.755f, 284.2795f, 310.8516f, 334.7664f} << false
        << QVector2D(1000, 350) << false;
}

void TestPageCurlMesh::overshootSnapsAndFinishesInTheSameTick()
{
    QFETCH(QVector2D, press);
    QFETCH(QVector2D, dragTo);
    QFETCH(QVector<float>, beforeSnap);
    QFETCH(bool, alongX);
    QFETCH(QVector2D, target);
    QFETCH(bool, success);

    PageCurlMesh mesh;
    mesh.init(QRectF(0, 0, 1000, 700));
    mesh.setStartPosition(false);
    QVERIFY(mesh.mousePressed(press));
    QVERIFY(mesh.mouseDragged(dragTo));
    mesh.tick();
    QVERIFY(mesh.mouseReleased());
    QSignalSpy fliped(&mesh, &PageCurlMesh::pageFliped);

    for (float expected : beforeSnap) {
        mesh.tick();
        const float value = alongX ? mesh.curlPoint().x() : mesh.curlPoint().y();
        QVERIFY2(near(value, expected, 0.01f), qPrintable(QString::number(value)));
        QCOMPARE(mesh.pageState(), PageCurlMesh::EndFlip);
        QCOMPARE(fliped.count(), 0);
    }
    mesh.tick();
    QCOMPARE(mesh.curlPoint(), target);
    QCOMPARE(mesh.pageState(), PageCurlMesh::Idle);
    QCOMPARE(fliped.count(), 1);
    QCOMPARE(fliped.at(0).at(0).toBool(), success);
    QCOMPARE(mesh.turnAngle(), success ? 180.0f : 0.0f);
    // Finished: further ticks change nothing and signal nothing.
    const QByteArray settled = mesh.vertexData();
    mesh.tick();
    QCOMPARE(fliped.count(), 1);
    QCOMPARE(mesh.vertexData(), settled);
}

void TestPageCurlMesh::autoAnimationTurnsTheSheetOver()
{
    PageCurlMesh mesh;
    mesh.init(QRectF(1000, 0, 1000, 700));
    mesh.setStartPosition(true);
    QSignalSpy fliped(&mesh, &PageCurlMesh::pageFliped);
    QSignalSpy autoFlip(&mesh, &PageCurlMesh::startAutoFlip);

    mesh.startAutoAnimation(true);
    QCOMPARE(mesh.pageState(), PageCurlMesh::EndFlip);
    QCOMPARE(mesh.curlPoint(), QVector2D(1000, 350));
    QCOMPARE(mesh.targetPoint(), QVector2D(0, 350));
    QCOMPARE(mesh.velocityStep(), QVector2D(-20, 0));
    // Works from any state: a second start while animating restarts the same way.
    mesh.tick();
    QCOMPARE(mesh.curlPoint(), QVector2D(880, 350));
    mesh.startAutoAnimation(true);
    QCOMPARE(mesh.curlPoint(), QVector2D(1000, 350));

    QVERIFY(tickUntilIdle(mesh) > 0);
    QCOMPARE(fliped.count(), 1);
    QCOMPARE(fliped.at(0).at(0).toBool(), true);
    QCOMPARE(autoFlip.count(), 0);
    // The curl stops within 2 of the target without passing it: x(n+1) = 0.9 x(n) − 20, so
    // x(n) = 1200 × 0.9^n − 200 and the 17th tick gives 0.126, an angle of 180 − 0.126 × 0.18.
    QVERIFY2(near(mesh.curlPoint().x(), 0.126f, 0.002f), qPrintable(QString::number(mesh.curlPoint().x())));
    QVERIFY(near(mesh.turnAngle(), 179.977f, 0.001f));
    QCOMPARE(mesh.curlLift(), 0.0f);

    // Lying on the other side: a left sheet turned by about 180° lands on positive x, nearly flat.
    const QVector<QVector3D>& flat = mesh.flatGrid();
    const QVector<QVector3D>& turned = mesh.deformedGrid();
    for (int n = 0; n < flat.size(); n += 97) {
        QVERIFY2(near(turned.at(n).x(), flat.at(n).x(), 0.1f), qPrintable(QString::number(n)));
        QVERIFY(near(turned.at(n).y(), flat.at(n).y()));
        QVERIFY2(std::fabs(turned.at(n).z()) < 1.5f, qPrintable(QString::number(turned.at(n).z())));
    }
}

// Both sides a sheet can turn from; the left one is mirrored in x.
static void addSides()
{
    QTest::addColumn<bool>("left");
    QTest::newRow("right side") << false;
    QTest::newRow("left side mirrored") << true;
}

void TestPageCurlMesh::unturnedPageIsTheFlatGrid_data()
{
    addSides();
}

void TestPageCurlMesh::unturnedPageIsTheFlatGrid()
{
    QFETCH(bool, left);
    PageCurlMesh mesh;
    mesh.init(QRectF(500, 20, 400, 300));
    mesh.setStartPosition(left);
    QCOMPARE(mesh.turnAngle(), 0.0f);
    QCOMPARE(mesh.curlLift(), 0.0f);
    const float sign = left ? -1.0f : 1.0f;
    const QVector<QVector3D>& flat = mesh.flatGrid();
    QCOMPARE(mesh.deformedGrid().size(), flat.size());
    for (int n = 0; n < flat.size(); ++n) {
        const Vertex vertex = vertexAt(mesh, n);
        QCOMPARE(vertex.x, sign * flat.at(n).x());
        QCOMPARE(vertex.y, flat.at(n).y());
        QCOMPARE(vertex.z, 0.0f);
    }
    // Texture coordinates stay where the grid put them.
    QCOMPARE(vertexAt(mesh, flat.size() - 1).u, 1.0f);
}

void TestPageCurlMesh::halfTurnedVertexFollowsBendAndTurn_data()
{
    addSides();
}

void TestPageCurlMesh::halfTurnedVertexFollowsBendAndTurn()
{
    QFETCH(bool, left);
    // A 200 × 200 page dragged to the middle: angle 90, no lift (curl y at half height). The column
    // at x 100 bends by 25° and the sheet turns by 40°: together 65° about the spine.
    PageCurlMesh mesh;
    mesh.init(QRectF(200, 0, 200, 200));
    mesh.setStartPosition(left);
    const float pressX = left ? 0.0f : 400.0f;
    QVERIFY(mesh.mousePressed(QVector2D(pressX, 100)));
    // Half the page width towards the spine; a left sheet is dragged the other way.
    QVERIFY(mesh.mouseDragged(QVector2D(left ? 100.0f : 300.0f, 100)));
    mesh.tick();
    QCOMPARE(mesh.turnAngle(), 90.0f);
    QCOMPARE(mesh.curlLift(), 0.0f);

    const int columns = 101; // 0, 2, ..., 198 and 199
    const float sign = left ? -1.0f : 1.0f;
    const float radians = qDegreesToRadians(65.0f);
    const QVector<QPair<int, float>> rows{{0, 0.0f}, {50, 100.0f}, {100, 199.0f}};
    for (const auto& [row, y] : rows) {
        const Vertex spine = vertexAt(mesh, row * columns);
        QVERIFY(near(spine.x, 0.0f) && near(spine.z, 0.0f));
        const Vertex middle = vertexAt(mesh, row * columns + 50);
        QVERIFY2(near(middle.x, sign * 100.0f * std::cos(radians), 0.01f), qPrintable(QString::number(middle.x)));
        QCOMPARE(middle.y, y);
        QVERIFY2(near(middle.z, 100.0f * std::sin(radians), 0.01f), qPrintable(QString::number(middle.z)));
    }
}

void TestPageCurlMesh::hitAreaFollowsTheStartSide()
{
    PageCurlMesh mesh;
    mesh.init(QRectF(1000, 0, 1000, 700));
    // After init the left page is the one that may be picked up.
    QVERIFY(mesh.checkMousePosition(QVector2D(500, 350)));
    QVERIFY(mesh.checkMousePosition(QVector2D(0, 0)));
    QVERIFY(!mesh.checkMousePosition(QVector2D(1500, 350)));
    mesh.setStartPosition(false);
    QVERIFY(!mesh.checkMousePosition(QVector2D(500, 350)));
    QVERIFY(mesh.checkMousePosition(QVector2D(1500, 350)));
    // Positions are taken as whole units: 999.6 rounds to 1000, inside the right page.
    QVERIFY(mesh.checkMousePosition(QVector2D(999.6f, 10)));
    QVERIFY(!mesh.checkMousePosition(QVector2D(999.4f, 10)));
    mesh.setStartPosition(true);
    QVERIFY(mesh.checkMousePosition(QVector2D(500, 350)));
    QVERIFY(!mesh.checkMousePosition(QVector2D(1500, 350)));
}

void TestPageCurlMesh::dragMovesAndClampsTheCurl_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<QVector2D>("press");
    QTest::addColumn<QVector2D>("dragTo");
    QTest::addColumn<QVector2D>("curl");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Page area (1000, 100, 1000, 700); the press puts the curl at the free edge, y from the top.
    QTest::newRow("right, inside") << false << QVector2D(1900, 400) << QVector2D(1400, 350) << QVector2D(500, 250);
    QTest::newRow("left, x mirrored") << true << QVector2D(100, 400) << QVector2D(600, 350) << QVector2D(500, 250);
    QTest::newRow("right, beyond the spine and top")
        << false << QVector2D(1900, 400) << QVector2D(-5000, -900) << QVector2D(0, 0);
    QTest::newRow("right, beyond the edge and bottom")
        << false << QVector2D(1900, 400) << QVector2D(2500, 5000) << QVector2D(1000, 700);
    QTest::newRow("not a number") << false << QVector2D(1900, 400) << QVector2D(nan, nan) << QVector2D(0, 0);
}

void TestPageCurlMesh::dragMovesAndClampsTheCurl()
{
    QFETCH(bool, left);
    QFETCH(QVector2D, press);
    QFETCH(QVector2D, dragTo);
    QFETCH(QVector2D, curl);

    PageCurlMesh mesh;
    mesh.init(QRectF(1000, 100, 1000, 700));
    mesh.setStartPosition(left);
    QVERIFY(mesh.mousePressed(press));
    QCOMPARE(mesh.curlPoint(), QVector2D(1000, 300));
    QVERIFY(mesh.mouseDragged(dragTo));
    QCOMPARE(mesh.curlPoint(), curl);
    mesh.tick();
    QVERIFY(std::isfinite(mesh.turnAngle()) && std::isfinite(mesh.curlLift()));
}

void TestPageCurlMesh::callsOutOfStateChangeNothing()
{
    PageCurlMesh mesh;
    mesh.init(QRectF(0, 0, 1000, 700));
    mesh.setStartPosition(false);
    QSignalSpy autoFlip(&mesh, &PageCurlMesh::startAutoFlip);
    const QVector2D idleCurl = mesh.curlPoint();

    // Idle: no drag, no release.
    QVERIFY(!mesh.mouseDragged(QVector2D(300, 300)));
    QVERIFY(!mesh.mouseReleased());
    QCOMPARE(mesh.curlPoint(), idleCurl);
    QCOMPARE(mesh.pageState(), PageCurlMesh::Idle);
    QCOMPARE(autoFlip.count(), 0);

    // Dragging: a second press is refused and keeps the drag's curl.
    QVERIFY(mesh.mousePressed(QVector2D(900, 200)));
    QVERIFY(mesh.mouseDragged(QVector2D(800, 200)));
    QVERIFY(!mesh.mousePressed(QVector2D(100, 600)));
    QCOMPARE(mesh.curlPoint(), QVector2D(900, 200));
    QCOMPARE(mesh.pageState(), PageCurlMesh::Flip);

    // Animating: drags, presses and releases are refused.
    QVERIFY(mesh.mouseReleased());
    const QVector2D animating = mesh.curlPoint();
    QVERIFY(!mesh.mouseDragged(QVector2D(10, 10)));
    QVERIFY(!mesh.mousePressed(QVector2D(10, 10)));
    QVERIFY(!mesh.mouseReleased());
    QCOMPARE(mesh.curlPoint(), animating);
    QCOMPARE(mesh.pageState(), PageCurlMesh::EndFlip);
    QCOMPARE(autoFlip.count(), 1);
}

void TestPageCurlMesh::geometryUploadsWhatTheMeshComputes()
{
    PageGeometry geometry;
    QSignalSpy fliped(&geometry, &PageGeometry::pageFliped);
    QSignalSpy stateChanged(&geometry, &PageGeometry::pageStateChanged);
    QVERIFY(QMetaObject::invokeMethod(&geometry, "init", Q_ARG(QString, QStringLiteral("rightPage")),
                                      Q_ARG(QRectF, QRectF(0, 0, 1000, 700))));
    QCOMPARE(geometry.objectName(), QStringLiteral("rightPage"));

    const auto [position, texCoord, index] = pageAttributes(geometry);
    QVERIFY(position && texCoord && index);
    QCOMPARE(position->byteOffset(), 0u);
    QCOMPARE(position->byteStride(), 20u);
    QCOMPARE(texCoord->byteOffset(), 12u);
    QCOMPARE(texCoord->byteStride(), 20u);
    QCOMPARE(position->count(), 10201u);
    QCOMPARE(index->count(), 60000u);
    QCOMPARE(index->vertexBaseType(), Qt3DRender::QAttribute::UnsignedInt);
    QCOMPARE(position->buffer()->data().size(), 204020);
    QCOMPARE(index->buffer()->data().size(), 240000);

    geometry.setStartPosition(false);
    QVERIFY(geometry.mousePressed(QVector2D(1000, 350)));
    QCOMPARE(geometry.pageState(), PageGeometry::Flip);
    QVERIFY(geometry.mouseDragged(QVector2D(100, 350)));
    geometry.tick();
    QCOMPARE(position->buffer()->data(), geometry.core().vertexData());
    QVERIFY(position->buffer()->data() != index->buffer()->data());
    QVERIFY(geometry.mouseReleased());
    for (int n = 0; n < 4; ++n)
        geometry.tick();
    QCOMPARE(fliped.count(), 1);
    QCOMPARE(geometry.pageState(), PageGeometry::Idle);
    QCOMPARE(stateChanged.count(), 3); // Idle → Flip → EndFlip → Idle
    QCOMPARE(position->buffer()->data(), geometry.core().vertexData());
}

void TestPageCurlMesh::coarserGridIndexes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("every");
    QTest::addColumn<QVector<quint32>>("expected");

    // Every line: the full grid's cells, a, a − c − 1, a − c, a, a − 1, a − c − 1 with c = 3.
    QTest::newRow("every line") << 2 << 3 << 1 << QVector<quint32>{4, 0, 1, 4, 3, 0, 5, 1, 2, 5, 4, 1};
    // Rows 0, 2, 3 and columns 0, 2, 4 of a 4 × 5 grid: four cells, the last row and column kept.
    QTest::newRow("every second line") << 4 << 5 << 2
                                       << QVector<quint32>{12, 0,  2,  12, 10, 0,  14, 2,  4,  14, 12, 2,
                                                           17, 10, 12, 17, 15, 10, 19, 12, 14, 19, 17, 12};
    QTest::newRow("step past the grid") << 3 << 3 << 5 << QVector<quint32>{8, 0, 2, 8, 6, 0};
    QTest::newRow("step 0 takes every line") << 2 << 2 << 0 << QVector<quint32>{3, 0, 1, 3, 2, 0};
    QTest::newRow("one row") << 1 << 5 << 2 << QVector<quint32>{};
    QTest::newRow("no grid") << 0 << 0 << 2 << QVector<quint32>{};
}

void TestPageCurlMesh::coarserGridIndexes()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, every);
    QFETCH(QVector<quint32>, expected);
    const QByteArray bytes = PageCurlMesh::gridIndexData(rows, columns, every);
    QCOMPARE(bytes.size(), expected.size() * 4);
    QVector<quint32> indexes(expected.size());
    memcpy(indexes.data(), bytes.constData(), size_t(bytes.size()));
    QCOMPARE(indexes, expected);
}

void TestPageCurlMesh::coarserGridCoversThePageAlike_data()
{
    QTest::addColumn<int>("every");
    QTest::newRow("every line") << 1;
    QTest::newRow("every second line") << 2;
    QTest::newRow("every third line") << 3;
}

// Laid flat, the triangles of a 1000 × 700 page tile it from (0, 0) to (999, 699) without overlap:
// their areas add up to 999 × 699, each wound counter-clockwise in page units like the full grid.
void TestPageCurlMesh::coarserGridCoversThePageAlike()
{
    QFETCH(int, every);
    PageCurlMesh mesh;
    mesh.init(QRectF(0, 0, 1000, 700));
    QCOMPARE(mesh.gridRowCount(), 101);
    QCOMPARE(mesh.gridColumnCount(), 101);
    const QByteArray bytes = PageCurlMesh::gridIndexData(mesh.gridRowCount(), mesh.gridColumnCount(), every);
    const auto* index = reinterpret_cast<const quint32*>(bytes.constData());
    const int count = bytes.size() / 4;
    const QVector<QVector3D>& flat = mesh.flatGrid();
    double area = 0;
    for (int n = 0; n < count; n += 3) {
        QVERIFY(index[n] < quint32(flat.size()) && index[n + 1] < quint32(flat.size()) &&
                index[n + 2] < quint32(flat.size()));
        const QVector3D a = flat.at(int(index[n]));
        const QVector3D b = flat.at(int(index[n + 1]));
        const QVector3D c = flat.at(int(index[n + 2]));
        const double twice =
            double(b.x() - a.x()) * double(c.y() - a.y()) - double(c.x() - a.x()) * double(b.y() - a.y());
        QVERIFY2(twice > 0, qPrintable(QStringLiteral("triangle %1").arg(n / 3)));
        area += twice / 2;
    }
    QCOMPARE(area, 999.0 * 699.0);
    if (every == 1)
        QCOMPARE(bytes, mesh.indexData());
}

void TestPageCurlMesh::surfaceDrawsThePageVerticesCoarser()
{
    PageGeometry page;
    PageSurfaceGeometry surface;
    surface.setLineStep(2);
    surface.setPage(&page);
    QCOMPARE(surface.indexCount(), 0);

    const auto [position, texCoord, index] = pageAttributes(surface);
    QVERIFY(position && texCoord && index);
    // The page's own buffer: what a tick writes is what the surface draws, with no copy.
    QCOMPARE(position->buffer(), page.vertexBufferNode());
    QCOMPARE(texCoord->buffer(), page.vertexBufferNode());
    QCOMPARE(position->byteStride(), 20u);
    QCOMPARE(texCoord->byteOffset(), 12u);

    // 1000 × 700: 101 lines each way, 51 of them kept, 50 × 50 cells.
    page.init(QStringLiteral("sheetGeometry"), QRectF(0, 0, 1000, 700));
    QCOMPARE(position->count(), 10201u);
    QCOMPARE(index->count(), 15000u);
    QCOMPARE(index->buffer()->data(), PageCurlMesh::gridIndexData(101, 101, 2));
    // The page keeps its full grid.
    QCOMPARE(page.core().indexCount(), 60000);

    // Every third line of the same grid: 34 of them and the last, 34 × 34 cells.
    surface.setLineStep(3);
    QCOMPARE(index->count(), 34u * 34u * 6u);
    // A new page size rebuilds it. 150 × 120: step 1 both ways, 150 columns and 120 rows; every
    // third: 51 columns, 41 rows.
    page.init(QStringLiteral("sheetGeometry"), QRectF(0, 0, 150, 120));
    QCOMPARE(position->count(), 18000u);
    QCOMPARE(index->count(), 50u * 40u * 6u);
}

// Points of a rows × columns grid made by `place(row, column)`.
static QVector<QVector3D> grid(int rows, int columns, const std::function<QVector3D(int, int)>& place)
{
    QVector<QVector3D> points;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            points << place(row, column);
    return points;
}

static QVector3D normalAt(const QByteArray& normals, int n)
{
    float xyz[3];
    memcpy(xyz, normals.constData() + n * 12, sizeof(xyz));
    return QVector3D(xyz[0], xyz[1], xyz[2]);
}

void TestPageCurlMesh::gridNormals_data()
{
    QTest::addColumn<QVector<QVector3D>>("points");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // The normal expected at each point; empty: no normals at all.
    QTest::addColumn<QVector<QVector3D>>("expected");

    const auto flat = grid(3, 4, [](int r, int c) { return QVector3D(10.0f * c, 8.0f * r, 0); });
    QTest::newRow("flat page") << flat << 3 << 4 << QVector<QVector3D>(12, QVector3D(0, 0, 1));
    // z = x: along a row (2, 0, 2), along a column (0, 2, 0); their cross product is (−4, 0, 4).
    const auto tilted = grid(3, 3, [](int r, int c) { return QVector3D(c, r, c); });
    const float h = float(M_SQRT1_2);
    QTest::newRow("tilted 45°") << tilted << 3 << 3 << QVector<QVector3D>(9, QVector3D(-h, 0, h));
    // Columns round a circle of radius 100 about the y axis, 10° apart from −20° to 20°: the chord
    // between the neighbours of a column is parallel to the circle there, so the normal points out
    // from the axis. The first and last columns see one neighbour only and are left out.
    const auto round = grid(2, 5, [](int r, int c) {
        const float a = qDegreesToRadians(10.0f * float(c - 2));
        return QVector3D(100.0f * std::sin(a), 50.0f * r, 100.0f * std::cos(a));
    });
    QVector<QVector3D> outwards;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            const float a = qDegreesToRadians(10.0f * float(c - 2));
            outwards << (c == 0 || c == 4 ? QVector3D() : QVector3D(std::sin(a), 0, std::cos(a)));
        }
    QTest::newRow("bent round the spine") << round << 2 << 5 << outwards;
    // Folded flat onto itself (every point on one line), or a single row: no slope to take.
    const auto line = grid(2, 3, [](int, int c) { return QVector3D(c, 0, 0); });
    QTest::newRow("no area") << line << 2 << 3 << QVector<QVector3D>(6, QVector3D(0, 0, 1));
    QTest::newRow("one row") << grid(1, 3, [](int, int c) { return QVector3D(c, 0, 0); }) << 1 << 3
                             << QVector<QVector3D>(3, QVector3D(0, 0, 1));
    // Fewer points than the grid needs, or no grid.
    QTest::newRow("short") << flat.mid(0, 11) << 3 << 4 << QVector<QVector3D>();
    QTest::newRow("empty") << QVector<QVector3D>() << 0 << 0 << QVector<QVector3D>();
}

void TestPageCurlMesh::gridNormals()
{
    QFETCH(QVector<QVector3D>, points);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QVector<QVector3D>, expected);

    const QByteArray normals = PageSurfaceGeometry::gridNormals(points, rows, columns);
    QCOMPARE(normals.size(), expected.size() * 12);
    for (int n = 0; n < expected.size(); ++n) {
        if (expected.at(n).isNull())
            continue;
        const QVector3D normal = normalAt(normals, n);
        QVERIFY2((normal - expected.at(n)).length() < 1e-5f,
                 qPrintable(QStringLiteral("point %1: %2 %3 %4").arg(n).arg(normal.x()).arg(normal.y()).arg(normal.z())));
    }
}

// Mid-turn, the surface gives every vertex a unit normal square to the sheet there (to the chords
// to its neighbours), and a new tick brings new normals.
void TestPageCurlMesh::surfaceNormalsFollowTheBentSheet()
{
    PageGeometry page;
    PageSurfaceGeometry surface;
    surface.setLineStep(4);
    surface.setPage(&page);
    page.init(QStringLiteral("sheetGeometry"), QRectF(0, 0, 574, 811));
    Qt3DRender::QAttribute* normal = nullptr;
    for (Qt3DRender::QAttribute* attribute : surface.attributes()) {
        if (attribute->name() == Qt3DRender::QAttribute::defaultNormalAttributeName())
            normal = attribute;
    }
    QVERIFY(normal);
    QCOMPARE(normal->count(), uint(page.core().vertexCount()));
    QCOMPARE(normal->vertexSize(), 3u);

    page.setStartPosition(false);
    page.startAutoAnimation(false);
    for (int i = 0; i < 4; ++i)
        page.tick();
    const PageCurlMesh& mesh = page.core();
    QVERIFY(mesh.turnAngle() > 20 && mesh.turnAngle() < 160);
    const QByteArray before = normal->buffer()->data();
    const int rows = mesh.gridRowCount();
    const int columns = mesh.gridColumnCount();
    QCOMPARE(before.size(), rows * columns * 12);
    const QVector<QVector3D>& bent = mesh.deformedGrid();
    int tilted = 0;
    for (int r = 1; r < rows - 1; r += 7) {
        for (int c = 1; c < columns - 1; c += 5) {
            const int n = r * columns + c;
            const QVector3D along = bent.at(n + 1) - bent.at(n - 1);
            const QVector3D across = bent.at(n + columns) - bent.at(n - columns);
            const QVector3D v = normalAt(before, n);
            QVERIFY(std::fabs(v.length() - 1) < 1e-4f);
            QVERIFY2(std::fabs(QVector3D::dotProduct(v, along.normalized())) < 1e-3f, qPrintable(QString::number(n)));
            QVERIFY(std::fabs(QVector3D::dotProduct(v, across.normalized())) < 1e-3f);
            tilted += std::fabs(v.z()) < 0.95f;
        }
    }
    // The sheet is bent: many of its normals lean well away from the viewer's axis.
    QVERIFY2(tilted > 10, qPrintable(QString::number(tilted)));
    page.tick();
    QVERIFY(normal->buffer()->data() != before);
}

// The page's reach: its least and greatest x and its greatest z, from the spine.
void TestPageCurlMesh::geometryReachFollowsTheSheet()
{
    PageGeometry page;
    QSignalSpy changed(&page, &PageGeometry::reachChanged);
    page.init(QStringLiteral("sheetGeometry"), QRectF(0, 0, 1000, 700));
    // Lying flat: columns 0 … 999.
    QCOMPARE(page.reach(), QVector3D(0, 999, 0));
    QVERIFY(changed.count() >= 1);

    // A left sheet, a quarter turned: every point still left of the spine, the free edge lifted.
    page.setStartPosition(true);
    page.startAutoAnimation(true);
    while (page.core().turnAngle() < 40)
        page.tick();
    QVERIFY(page.core().turnAngle() < 60);
    const QVector3D lifted = page.reach();
    QVERIFY2(lifted.x() > -999 && lifted.x() < -500, qPrintable(QString::number(lifted.x())));
    QVERIFY(std::fabs(lifted.y()) < 1e-3f);
    QVERIFY2(lifted.z() > 300, qPrintable(QString::number(lifted.z())));

    // Turned over: lying on the other side of the spine.
    for (int i = 0; i < 1000 && page.pageState() != PageGeometry::Idle; ++i)
        page.tick();
    QCOMPARE(page.pageState(), PageGeometry::Idle);
    QVERIFY2(page.reach().y() > 990 && page.reach().x() > -2, qPrintable(QString::number(page.reach().y())));
}

QTEST_MAIN(TestPageCurlMesh)
#include "tst_pagecurlmesh.moc"
