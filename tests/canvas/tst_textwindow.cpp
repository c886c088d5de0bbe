// The text window in a real window over the real canvas: typing, committing, reopening, deleting,
// toolbar placement, the size field, the spread change, inert images and the colour palette.

#include "canvasqml.h"
#include "clipboardobserver.h"
#include "layerpoints.h"
#include "paintcanvas.h"
#include "textlayer.h"
#include "toolsqml.h"
#include "utils.h"

#include <QDir>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QtTest>

#include <cmath>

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
    void typedSizes();
    void spreadChangeCommits();
    void imagesInHtmlAreNeverFetched();
    void paletteWheelPicksTheColour_data();
    void paletteWheelPicksTheColour();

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
        // Kept for a person to look at when the run names a folder for grabs.
        const QString folder = qEnvironmentVariable("PAGEMOOR_GRAB_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            image.save(folder + QStringLiteral("/textwindow_%1.png").arg(name));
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
    QQuickItem* field = item("text_window_size_field");
    field->setProperty("text", typed);
    QCOMPARE(field->property("acceptableInput").toBool(), accepted);
}

// Typed into the size field with the text selected: 4 is never taken, the third digit of 100 is
// refused, 36 is taken.
void TestTextWindow::typedSizes()
{
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    typeText("Size");
    QTest::keySequence(view, QKeySequence::SelectAll);
    QQuickItem* field = item("text_window_size");
    QQuickItem* sizeField = item("text_window_size_field");
    QTRY_VERIFY(field->isEnabled());
    const QPoint inField = field->mapToScene(QPointF(20, field->height() / 2)).toPoint();
    // What the field holds after the typing, and whether it would take it.
    const QList<std::tuple<const char*, QString, bool>> steps{
        {"4", "4", false}, {"100", "10", true}, {"36", "36", true}};
    for (const auto& step : steps) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, inField);
        QTRY_VERIFY(sizeField->hasActiveFocus());
        QTest::keySequence(view, QKeySequence::SelectAll);
        typeText(std::get<0>(step));
        QCOMPARE(sizeField->property("text").toString(), std::get<1>(step));
        QCOMPARE(sizeField->property("acceptableInput").toBool(), std::get<2>(step));
        QTest::keyClick(view, Qt::Key_Return);
        // The focus went back to the text area; select the text again for the next size.
        QTest::keySequence(view, QKeySequence::SelectAll);
    }
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(canvas->layers().size(), 1);
    const QString html = static_cast<TextLayer*>(canvas->layers().first().data())->html();
    QVERIFY2(html.contains("font-size:36pt"), qPrintable(html));
    QVERIFY(!html.contains("font-size:4pt") && !html.contains("font-size:100pt"));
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

void TestTextWindow::paletteWheelPicksTheColour_data()
{
    QTest::addColumn<int>("degrees");
    // A press on the ring takes the hue at its angle (0 at three o'clock, counter-clockwise) and keeps
    // saturation and value: after the full blue of a colour button, full colours of that hue.
    QTest::newRow("orange, 30 degrees") << 30;
    QTest::newRow("green, 120 degrees") << 120;
    QTest::newRow("blue-violet, 210 degrees") << 210;
}

// The palette's wheel through the window: it starts black, a colour button puts its colour on the
// wheel and on the text, a press on the ring recolours the selected text, and a palette opened again
// shows the colour of the text it is opened for.
void TestTextWindow::paletteWheelPicksTheColour()
{
    QFETCH(int, degrees);
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    typeText("Hue");
    QTest::keySequence(view, QKeySequence::SelectAll);
    QQuickItem* colourButton = item("text_window_color");
    QTRY_VERIFY(colourButton->isEnabled());
    clickAt(colourButton->mapToScene(QPointF(15, 15)).toPoint());
    QQuickItem* palette = item("text_window_palette");
    QQuickItem* wheel = item("text_window_wheel");
    QTRY_VERIFY(palette->isVisible());
    QVERIFY(wheel);
    QCOMPARE(wheel->property("color").value<QColor>().rgba(), QColor(Qt::black).rgba());

    // The second colour button is "blue".
    clickAt(item("text_window_swatch_1")->mapToScene(QPointF(12, 12)).toPoint());
    QCOMPARE(wheel->property("color").value<QColor>().rgba(), QColor(Qt::blue).rgba());
    QTRY_COMPARE(colourButton->property("color").value<QColor>().rgba(), QColor(Qt::blue).rgba());

    // The middle of the ring at the row's angle; the ring is 40 of every 320 pixels of the wheel.
    const double side = wheel->width();
    const double ring = std::round(side / 320 * 40);
    const double radius = side / 2 - ring / 2;
    const double angle = degrees * M_PI / 180;
    const QPoint onRing =
        wheel->mapToScene(QPointF(side / 2 + radius * std::cos(angle), side / 2 - radius * std::sin(angle))).toPoint();
    const QImage before = grab(QStringLiteral("palette_%1").arg(degrees));
    clickAt(onRing);
    QTRY_VERIFY(colourButton->property("color").value<QColor>().rgba() != QColor(Qt::blue).rgba());
    const QColor picked = colourButton->property("color").value<QColor>();
    QVERIFY2(qAbs(picked.hsvHue() - degrees) <= 2, qPrintable(picked.name()));
    QCOMPARE(picked.hsvSaturation(), 255);
    QCOMPARE(picked.value(), 255);
    QCOMPARE(wheel->property("color").value<QColor>().rgba(), picked.rgba());
    // The ring is drawn where it was pressed, in the hue it gave, and the colour button shows it.
    const QColor drawn = before.pixelColor(onRing);
    QVERIFY2(qAbs(drawn.hsvHue() - degrees) <= 6 && drawn.hsvSaturation() > 200, qPrintable(drawn.name()));
    const QImage after = grab(QStringLiteral("picked_%1").arg(degrees));
    QCOMPARE(after.pixelColor(colourButton->mapToScene(QPointF(15, 15)).toPoint()).rgba(), picked.rgba());

    // Committed, the text is drawn in the picked colour.
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QCOMPARE(canvas->layers().size(), 1);
    const QImage committed = grab(QStringLiteral("committed_%1").arg(degrees));
    bool found = false;
    const QRect area = canvas->layers().first()->rect().toRect();
    for (int y = area.top(); y < area.bottom() && !found; ++y) {
        for (int x = area.left(); x < area.right() && !found; ++x) {
            const QColor c = committed.pixelColor(x, y);
            found = c.hsvSaturation() > 200 && c.value() > 200 && qAbs(c.hsvHue() - degrees) <= 6;
        }
    }
    QVERIFY2(found, "the committed text shows the hue picked on the wheel");

    // Opened again, the wheel takes the colour of the text under the selection: "ab" red, "cd" green.
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    QVERIFY(!palette->isVisible());
    typeText("ab cd");
    const auto colourWith = [&](Qt::Key key, int swatch) {
        QTest::keyClick(view, key);
        QTest::keyClick(view, key == Qt::Key_End ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view, key == Qt::Key_End ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
        QTRY_VERIFY(colourButton->isEnabled());
        clickAt(colourButton->mapToScene(QPointF(15, 15)).toPoint());
        QTRY_VERIFY(palette->isVisible());
        clickAt(item((QByteArray("text_window_swatch_") + QByteArray::number(swatch)).constData())
                    ->mapToScene(QPointF(12, 12))
                    .toPoint());
        clickAt(item("text_window_palette_close")->mapToScene(QPointF(5, 5)).toPoint());
        QTRY_VERIFY(!palette->isVisible());
    };
    colourWith(Qt::Key_Home, 5); // "red"
    colourWith(Qt::Key_End, 4);  // "green"
    QCOMPARE(wheel->property("color").value<QColor>().rgba(), QColor("green").rgba());
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTRY_COMPARE(colourButton->property("color").value<QColor>().rgba(), QColor("red").rgba());
    clickAt(colourButton->mapToScene(QPointF(15, 15)).toPoint());
    QTRY_VERIFY(palette->isVisible());
    QCOMPARE(wheel->property("color").value<QColor>().rgba(), QColor("red").rgba());
    grab(QStringLiteral("reopened_%1").arg(degrees));
}

QTEST_MAIN(TestTextWindow)
#include "tst_textwindow.moc"
