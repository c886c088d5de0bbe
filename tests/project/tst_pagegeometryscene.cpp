// The bending page drawn by Qt 3D in a real window: the flat page covers its area, a half turn
// folds it towards the spine, a release at 90° lays it flat again, and a sheet turned over shows
// its back, which the default culling leaves out.

#include "grabfolder.h"
#include "pagegeometry.h"
#include "projectqml.h"
#include "startup.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

namespace {

// The unlit page draws dark on the white background.
bool isPage(QColor c)
{
    return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}

bool isWhite(QColor c)
{
    return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}

QString shotFolder()
{
    return grabFolder(QStringLiteral("screenshots"));
}

} // namespace

class TestPageGeometryScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Startup::applyQt3DSettings();
        registerProjectQmlTypes();
    }
    void pageDrawsItsTurn();
};

void TestPageGeometryScene::pageDrawsItsTurn()
{
    QQuickView view;
    view.resize(1000, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/pagetest/PageScene.qml")));
    QVERIFY(view.errors().isEmpty());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* page = qobject_cast<PageGeometry*>(view.rootObject()->property("page").value<QObject*>());
    QVERIFY(page);
    page->init(QStringLiteral("page"), QRectF(500, 0, 400, 300));
    page->setStartPosition(false);

    // Window pixel of page point (x, y): x 500 + x, row 400 − y.
    auto pixel = [&](int x, int y) { return view.grabWindow().pixelColor(500 + x, 400 - y); };
    QTRY_VERIFY2(isPage(pixel(200, 150)), qPrintable(pixel(200, 150).name()));
    QVERIFY(isPage(pixel(380, 280)));
    QVERIFY(isWhite(pixel(-200, 150)));
    QVERIFY(isWhite(pixel(200, -20)));
    QVERIFY(view.grabWindow().save(shotFolder() + "/page_flat.png"));

    // Dragged to the middle: angle 90. Column x lands at x·cos(40° + 50°·x/400): at most about 85
    // from the spine, so the page's outer part is empty and the part by the spine still drawn.
    QVERIFY(page->mousePressed(QVector2D(900, 150)));
    QVERIFY(page->mouseDragged(QVector2D(700, 150)));
    page->tick();
    QTRY_VERIFY(isWhite(pixel(200, 150)));
    QVERIFY(isWhite(pixel(120, 150)));
    QVERIFY(isPage(pixel(30, 150)));
    QVERIFY(view.grabWindow().save(shotFolder() + "/page_half.png"));

    // Released at exactly 90° the sheet falls back and lies flat again.
    QVERIFY(page->mouseReleased());
    for (int n = 0; n < 100 && page->pageState() != PageGeometry::Idle; ++n)
        page->tick();
    QCOMPARE(page->pageState(), PageGeometry::Idle);
    QTRY_VERIFY(isPage(pixel(200, 150)));
    QVERIFY(isWhite(pixel(-200, 150)));

    // Turned over by the animation: the sheet lies on the left, seen from its back, which is culled.
    page->startAutoAnimation(false);
    for (int n = 0; n < 100 && page->pageState() != PageGeometry::Idle; ++n)
        page->tick();
    QCOMPARE(page->pageState(), PageGeometry::Idle);
    QTRY_VERIFY(isWhite(pixel(200, 150)));
    QTest::qWait(100);
    const QImage turned = view.grabWindow();
    QVERIFY(turned.save(shotFolder() + "/page_turned.png"));
    QVERIFY2(isWhite(turned.pixelColor(300, 250)), qPrintable(turned.pixelColor(300, 250).name()));
}

QTEST_MAIN(TestPageGeometryScene)
#include "tst_pagegeometryscene.moc"
