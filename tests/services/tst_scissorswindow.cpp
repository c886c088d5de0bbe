#include "canvasqml.h"
#include "desktopcapture.h"
#include "owndisplay.h"
#include "quickscene.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QtTest>

namespace {

// Quadrant colours of the pattern window; the cut-out must show them exactly, undarkened.
const QColor topLeft(220, 40, 40);
const QColor topRight(40, 180, 60);
const QColor bottomLeft(40, 80, 220);
const QColor bottomRight(240, 200, 30);

QColor darkened(const QColor& c)
{
    return QColor(qRound(c.red() * 0.2), qRound(c.green() * 0.2), qRound(c.blue() * 0.2));
}

} // namespace

// Answers the editor screen's hand-over to the canvas the way the canvas does: the desktop under the rectangle.
class CutReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QImage> pictures;
public slots:
    void cut(const QVariant& roi) { pictures << DesktopCapture::grab(roi.toRectF().toRect()); }
};

class TestScissorsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensCentredOverTheDarkenedDesktop();
    void rectangleStaysInsideAndAboveMinimum();
    void scissorsCutTheDesktopUnderTheRectangle();
    void closeOnlyEndsCutting();

private:
    QRectF roi() const;
    QStringList events() const;
    void open();

    QQuickView m_pattern;
    std::unique_ptr<QuickScene> m_scene;
    CutReceiver m_receiver;
    QQuickItem* m_window = nullptr;
};

void TestScissorsWindow::initTestCase()
{
    registerCanvasQmlTypes();
    // A window of four colours under the place where the rectangle opens, and beyond it.
    m_pattern.setFlags(Qt::FramelessWindowHint);
    m_pattern.setColor(Qt::white);
    m_pattern.setGeometry(390, 110, 500, 500);
    QQmlComponent component(m_pattern.engine());
    component.setData(QStringLiteral("import QtQuick 2.12\nItem { width: 500; height: 500\n"
                                     "Rectangle { x: 0; y: 0; width: 250; height: 250; color: '%1' }\n"
                                     "Rectangle { x: 250; y: 0; width: 250; height: 250; color: '%2' }\n"
                                     "Rectangle { x: 0; y: 250; width: 250; height: 250; color: '%3' }\n"
                                     "Rectangle { x: 250; y: 250; width: 250; height: 250; color: '%4' } }")
                          .arg(topLeft.name(), topRight.name(), bottomLeft.name(), bottomRight.name())
                          .toUtf8(),
                      QUrl());
    auto* content = qobject_cast<QQuickItem*>(component.create());
    QVERIFY(content);
    content->setParentItem(m_pattern.contentItem());
    m_pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_pattern));
    QTest::qWait(200);
}

void TestScissorsWindow::init()
{
    m_scene = std::make_unique<QuickScene>();
    QVERIFY(m_scene->load(QStringLiteral("test/ScissorsScene.qml"), QPoint(0, 0)));
    m_window = m_scene->item(QStringLiteral("scissorsWindow"));
    QVERIFY(m_window);
    connect(m_scene->root(), SIGNAL(cutOut(QVariant)), &m_receiver, SLOT(cut(QVariant)));
    m_receiver.pictures.clear();
}

void TestScissorsWindow::cleanup()
{
    m_scene.reset();
}

QRectF TestScissorsWindow::roi() const
{
    QQuickItem* item = m_scene->item(QStringLiteral("roi"));
    return QRectF(item->position(), item->size());
}

QStringList TestScissorsWindow::events() const
{
    return m_scene->root()->property("events").toStringList();
}

void TestScissorsWindow::open()
{
    QMetaObject::invokeMethod(m_window, "show");
    QTRY_VERIFY(!DesktopCapture::heldSnapshot().isNull());
    QTRY_VERIFY(m_scene->view.isExposed());
    QTRY_COMPARE(m_window->opacity(), 1.0);
    QTest::qWait(250);
}

void TestScissorsWindow::opensCentredOverTheDarkenedDesktop()
{
    open();
    QCOMPARE(roi(), QRectF(490, 210, 300, 300));

    // The held desktop shows through the rectangle at full brightness and darkened around it.
    const QImage shown = m_scene->screenshot(QStringLiteral("scissors_open"));
    QVERIFY2(QuickScene::near(shown.pixelColor(530, 250), topLeft), qPrintable(shown.pixelColor(530, 250).name()));
    QVERIFY(QuickScene::near(shown.pixelColor(750, 470), bottomRight));
    QVERIFY2(QuickScene::near(shown.pixelColor(400, 120), darkened(topLeft), 3),
             qPrintable(shown.pixelColor(400, 120).name()));
    QVERIFY(QuickScene::near(shown.pixelColor(880, 600), darkened(bottomRight), 3));
    QVERIFY(QuickScene::near(shown.pixelColor(100, 100), darkened(Qt::black), 3));
}

void TestScissorsWindow::rectangleStaysInsideAndAboveMinimum()
{
    open();
    const QPoint grip(560, 280); // inside the rectangle, away from its buttons
    m_scene->drag(grip, grip + QPoint(2000, 2000));
    QCOMPARE(roi().topLeft(), QPointF(980, 420));
    m_scene->drag(QPoint(1040, 480), QPoint(-2000, -2000));
    QCOMPARE(roi().topLeft(), QPointF(0, 0));
    m_scene->drag(QPoint(60, 60), QPoint(550, 270));
    QCOMPARE(roi(), QRectF(490, 210, 300, 300));

    // The left handle (11 px outside the left edge) moves the left edge only, down to 130 wide.
    QQuickItem* left = m_scene->item(QStringLiteral("leftHandle"));
    const QPoint handle = QuickScene::at(left);
    m_scene->drag(handle, handle + QPoint(400, 0));
    QCOMPARE(roi(), QRectF(790 - 130, 210, 130, 300));
    m_scene->drag(QuickScene::at(left), QuickScene::at(left) - QPoint(2000, 0));
    QCOMPARE(roi(), QRectF(0, 210, 790, 300));

    // The bottom-right handle stops at the window's edges and at the minimum height.
    QQuickItem* corner = m_scene->item(QStringLiteral("bottomRightHandle"));
    m_scene->drag(QuickScene::at(corner), QuickScene::at(corner) + QPoint(3000, 3000));
    QCOMPARE(roi(), QRectF(0, 210, 1280, 510));
    m_scene->drag(QuickScene::at(corner), QuickScene::at(corner) - QPoint(0, 3000));
    QCOMPARE(roi(), QRectF(0, 210, 1280, 130));

    // The top handle moves the top edge; the bottom stays.
    QQuickItem* top = m_scene->item(QStringLiteral("topHandle"));
    m_scene->drag(QuickScene::at(top), QuickScene::at(top) - QPoint(0, 3000));
    QCOMPARE(roi(), QRectF(0, 0, 1280, 340));
}

void TestScissorsWindow::scissorsCutTheDesktopUnderTheRectangle()
{
    open();
    QQuickItem* scissors = m_scene->item(QStringLiteral("scissorsButton"));
    QCOMPARE(scissors->width(), 45.0);
    m_scene->moveAndClick(scissors);
    QTest::qWait(200);
    QCOMPARE(events(), QStringList());
    QTRY_COMPARE(events(), (QStringList{"takeDesktopScreenshot", "endCutting"}));
    QCOMPARE(m_scene->root()->property("rois").toList().first().toRectF(), QRectF(490, 210, 300, 300));
    QCOMPARE(m_scene->root()->findChild<QObject*>(QStringLiteral("rightMenu"))->property("isShow").toBool(), false);

    // The picture is the desktop under the rectangle: the pattern's quadrants, undarkened, with
    // no control of the tool in it (the scissors button sat in the middle).
    QCOMPARE(m_receiver.pictures.size(), 1);
    const QImage picture = m_receiver.pictures.first();
    picture.save(qEnvironmentVariable("PAGEMOOR_GRAB_DIR", QDir::tempPath()) + QStringLiteral("/scissors_cut.png"));
    QCOMPARE(picture.size(), QSize(300, 300));
    // The pattern's centre (640, 360) is the rectangle's centre (150, 150).
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 300; x += 7) {
            const QColor expected = y < 150 ? (x < 150 ? topLeft : topRight) : (x < 150 ? bottomLeft : bottomRight);
            QVERIFY2(QuickScene::near(picture.pixelColor(x, y), expected), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(DesktopCapture::heldSnapshot().isNull());
}

void TestScissorsWindow::closeOnlyEndsCutting()
{
    open();
    m_scene->drag(QPoint(560, 280), QPoint(200, 100));
    m_scene->moveAndClick(m_scene->item(QStringLiteral("closeButton")));
    QTest::qWait(500);
    QCOMPARE(events(), QStringList{"endCutting"});
    QVERIFY(m_receiver.pictures.isEmpty());
    QTRY_VERIFY(!m_window->isVisible());

    // Each opening starts with the centred 300 × 300 rectangle.
    open();
    QCOMPARE(roi(), QRectF(490, 210, 300, 300));
}

int main(int argc, char** argv)
{
    runOnOwnDisplay(argv);
    QGuiApplication app(argc, argv);
    TestScissorsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scissorswindow.moc"
