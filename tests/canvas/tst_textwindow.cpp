// The text window in a real window over the real canvas: typing, committing, reopening, deleting,
// toolbar placement, the size field, the spread change and inert images.

#include "canvasqml.h"
#include "clipboardobserver.h"
#include "layerpoints.h"
#include "paintcanvas.h"
#include "textlayer.h"
#include "toolsqml.h"
#include "utils.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QtTest>

namespace {

const char* kScene = R"(
import QtQuick 2.15
import PaintCanvas 1.0
Item {
    id: root
    width: 1600; height: 900
    function getScaledValue(value) { return value }
    Rectangle { anchors.fill: parent; color: "#f0f0f0" }
    PaintCanvas { id: paint_canvas; objectName: "canvas"; width: 1600; height: 900 }
    Item { id: left_menu; objectName: "left_menu"; signal startedWorkWithSlide() }
    TextWindow { id: text_window }
}
)";

} // namespace

class TestTextWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outsideClickWithoutTextSendsNothing();
    void typeCommitReopenAndDelete();
    void toolbarFollowsRotation_data();
    void toolbarFollowsRotation();
    void sizeFieldRange_data();
    void sizeFieldRange();
    void spreadChangeCommits();
    void imagesInHtmlAreNeverFetched();

private:
    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(view, *c);
    }
    void clickAt(QPoint point) { QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, point); }
    // Items by name through the visual tree (the toolbar's repeated buttons have no object parent).
    QQuickItem* item(const char* name) { return findItem(view->rootObject(), QLatin1String(name)); }
    static QQuickItem* findItem(QQuickItem* root, const QString& name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QImage grab(const QString& name)
    {
        const QImage image = view->grabWindow();
        image.save(QStringLiteral("/tmp/i19/textwindow_%1.png").arg(name));
        return image;
    }
    void openLayer(TextLayer* layer);

    QQuickView* view = nullptr;
    PaintCanvas* canvas = nullptr;
    QQuickItem* window = nullptr;
};

void TestTextWindow::initTestCase()
{
    registerCanvasQmlTypes();
    registerToolsQmlTypes();
}

void TestTextWindow::init()
{
    view = new QQuickView;
    QQmlContext* context = view->engine()->rootContext();
    context->setContextProperty("appFonts", QStringList{"DejaVu Sans"});
    context->setContextProperty("clipboardObserver", new ClipboardObserver(view));
    context->setContextProperty("utils", new Utils(view));
    QQmlComponent component(view->engine());
    component.setData(kScene, QUrl("qrc:/text_window_scene.qml"));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    view->setContent(QUrl(), nullptr, root);
    view->resize(1600, 900);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    canvas = root->findChild<PaintCanvas*>("canvas");
    window = item("text_window");
    QVERIFY(canvas && window);
}

void TestTextWindow::cleanup()
{
    delete view;
    view = nullptr;
}

void TestTextWindow::outsideClickWithoutTextSendsNothing()
{
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QVERIFY(canvas->layers().isEmpty());
    QCOMPARE(canvas->actionHistory().index(), 0);
}

void TestTextWindow::openLayer(TextLayer* layer)
{
    // Select it by a click on its text and double-click it, as the layer frame does.
    const QPoint onText = firstOpaquePoint(layer, 1); // above the text's faint backing
    QVERIFY(onText.x() >= 0);
    canvas->selectLayersByRect(QRectF(onText, QSizeF(0, 0)), false);
    QCOMPARE(canvas->selection().size(), 1);
    canvas->selectedLayersDoubleClick();
    QTRY_COMPARE(window->opacity(), 1.0);
    QVERIFY(!layer->isShown());
}

void TestTextWindow::typeCommitReopenAndDelete()
{
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    // Formatting waits for a selection.
    QVERIFY(!item("text_window_bold")->isEnabled());
    typeText("Hi");
    QTest::keySequence(view, QKeySequence::SelectAll);
    QTRY_VERIFY(item("text_window_bold")->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      item("text_window_color")->mapToScene(QPointF(15, 15)).toPoint());
    QTRY_VERIFY(item("text_window_palette")->isVisible());
    const QImage open = grab("typed");
    // The sixth palette colour is "red": the selected text takes it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      item("text_window_swatch_5")->mapToScene(QPointF(12, 12)).toPoint());
    // The toolbar's white face and the typed text's black are on screen.
    const QQuickItem* toolbar = item("text_window_toolbar");
    QCOMPARE(open.pixelColor(toolbar->mapToScene(QPointF(300, 3)).toPoint()), QColor(Qt::white));

    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QCOMPARE(canvas->layers().size(), 1);
    QCOMPARE(canvas->actionHistory().index(), 1);
    auto* layer = static_cast<TextLayer*>(canvas->layers().first().data());
    QCOMPARE(layer->type(), int(ImageLayer::ImageLayerText));
    QVERIFY(layer->rect().width() >= 100 && layer->rect().height() >= 100);
    QVERIFY(layer->html().contains("Hi"));
    const QImage committed = grab("committed");
    bool red = false;
    const QRect area = layer->rect().toRect();
    for (int y = area.top(); y < area.bottom() && !red; ++y) {
        for (int x = area.left(); x < area.right() && !red; ++x) {
            const QColor c = committed.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    QVERIFY2(red, "the committed text is drawn on the canvas in the chosen colour");

    // Reopened and left unchanged: shown again, no state.
    openLayer(layer);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QVERIFY(layer->isShown());
    QCOMPARE(canvas->actionHistory().index(), 1);

    // Reopened and emptied: the layer goes, in one state; undo brings it back, shown.
    openLayer(layer);
    QTest::keySequence(view, QKeySequence::SelectAll);
    QTest::keyClick(view, Qt::Key_Delete);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QVERIFY(canvas->layers().isEmpty());
    QCOMPARE(canvas->actionHistory().index(), 2);
    canvas->historyAction(true);
    QCOMPARE(canvas->layers().size(), 1);
    auto* back = static_cast<TextLayer*>(canvas->layers().first().data());
    QVERIFY(back->isShown());
    QVERIFY(back->html().contains("Hi"));
}

void TestTextWindow::toolbarFollowsRotation_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QPointF>("toolbar");

    // The box is (300, 300, 200, 100); the toolbar, 710 x 60, sits 10 above the chosen corner.
    QTest::newRow("0: top-left") << 0.0 << QPointF(300, 230);
    QTest::newRow("135: bottom-left") << 135.0 << QPointF(300, 330);
    QTest::newRow("225: bottom-right") << 225.0 << QPointF(500, 330);
    QTest::newRow("-45: top-right") << -45.0 << QPointF(500, 230);
}

void TestTextWindow::toolbarFollowsRotation()
{
    QFETCH(double, rotation);
    QFETCH(QPointF, toolbar);
    QMetaObject::invokeMethod(canvas, "showTextWindow", Q_ARG(QString, "<p>x</p>"),
                              Q_ARG(QString, "{00000000-0000-0000-0000-000000000001}"),
                              Q_ARG(QRectF, QRectF(300, 300, 200, 100)), Q_ARG(double, rotation), Q_ARG(double, 0));
    QTRY_COMPARE(window->opacity(), 1.0);
    QCOMPARE(item("text_window_toolbar")->position(), toolbar);
    QCOMPARE(item("text_window_box")->position(), QPointF(300, 300));
}

void TestTextWindow::sizeFieldRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("4") << "4" << false;
    QTest::newRow("5") << "5" << true;
    QTest::newRow("99") << "99" << true;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("letters") << "1a" << false;
}

void TestTextWindow::sizeFieldRange()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QQuickItem* field = item("text_window_size");
    field->setProperty("editText", typed);
    QCOMPARE(field->property("acceptableInput").toBool(), accepted);
}

void TestTextWindow::spreadChangeCommits()
{
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    typeText("Yo");
    QObject* leftMenu = view->rootObject()->findChild<QObject*>("left_menu");
    QMetaObject::invokeMethod(leftMenu, "startedWorkWithSlide");
    QCOMPARE(canvas->layers().size(), 1);
    QTRY_COMPARE(window->opacity(), 0.0);
}

void TestTextWindow::imagesInHtmlAreNeverFetched()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString html = QStringLiteral("<html><body><p>Look <img src=\"http://127.0.0.1:%1/x.png\" width=\"40\" "
                                        "height=\"40\"></p></body></html>")
                             .arg(server.serverPort());
    // A text layer as a project file brings it.
    auto* layer = new TextLayer(html, QSize(200, 100));
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setPixel(5, 5, qRgba(0, 0, 0, 255));
    layer->image() = picture;
    layer->finish(false);
    layer->setRect(QRectF(200, 200, 200, 100));
    QList<QPointer<ImageLayer>> list{layer};
    canvas->loadSlide(list, QUrl(), 1, 1);

    openLayer(layer);
    QTest::keyClick(view, Qt::Key_End);
    typeText(" more");
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QTest::qWait(500);
    QVERIFY2(!server.hasPendingConnections(), "a connection reached the loopback server");
    QVERIFY(!static_cast<TextLayer*>(canvas->layers().first().data())->html().contains("<img"));
}

QTEST_MAIN(TestTextWindow)
#include "tst_textwindow.moc"
