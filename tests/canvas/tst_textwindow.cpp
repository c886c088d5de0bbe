// The text window in a real window over the real canvas: typing, committing, reopening, deleting,
// toolbar placement, the size field, the spread change, inert images and the colour palette.

#include "canvasqml.h"
#include "clipboardobserver.h"
#include "hostilehtml.h"
#include "layerpoints.h"
#include "loopbackwatch.h"
#include "paintcanvas.h"
#include "textlayer.h"
#include "textlines.h"
#include "toolsqml.h"
#include "utils.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QTextDocument>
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
    void typedTextKeepsItsLines_data();
    void typedTextKeepsItsLines();
    void pasteFetchesNothing_data();
    void pasteFetchesNothing();
    void hostileHtmlPastedAndReopened_data();
    void hostileHtmlPastedAndReopened();
    void textButtonDuringAnEdit();
    void contextMenuRows();

private:
    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(view, *c);
    }
    // Any characters, Cyrillic included, as a keyboard layout delivers them.
    void typeText(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void clickAt(QPoint point) { QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, point); }
    // Items by name through the visual tree (the toolbar's repeated buttons have no object parent).
    QQuickItem* item(const char* name) { return findItem(view->rootObject(), QLatin1String(name)); }
    // Items of popups, which live in the window's overlay.
    QQuickItem* popupItem(const char* name) { return findItem(view->contentItem(), QLatin1String(name)); }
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
    LoopbackWatch server;
    QVERIFY(server.isListening());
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
    QVERIFY(server.quiet(view->engine()));
    QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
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

void TestTextWindow::typedTextKeepsItsLines_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("style"); // "centre" or a toolbar button's property

    QTest::addColumn<int>("boxWidth"); // 0: the new text's box, 710 wide
    QTest::addColumn<int>("lines");

    // "Hello world" at 24 pt is about 205 px wide with the margins, some 18.6 px a character: the
    // first row below is about 840 px and wraps once in the 690 px inside the new text's margins.
    QTest::newRow("Hello world") << "Hello world"
                                 << "" << 0 << 1;
    QTest::newRow("words like markup rules") << "see url(abc) and x src=1 here @import y; end"
                                             << "" << 0 << 2;
    QTest::newRow("typed tags") << "<b>not markup</b>"
                                << "" << 0 << 1;
    QTest::newRow("entities") << "a & b < c"
                              << "" << 0 << 1;
    QTest::newRow("Cyrillic") << "Привет, мир"
                              << "" << 0 << 1;
    QTest::newRow("long single line") << "One line of many words"
                                      << "" << 0 << 1;
    QTest::newRow("centred") << "In the middle"
                             << "centre" << 0 << 1;
    // A slanted last glyph reaches past its advance.
    QTest::newRow("italic") << "Hello wolf"
                            << "italic" << 0 << 1;
    // "Hello book" fits the 252 px inside the margins, "Hello book text" does not.
    QTest::newRow("two lines in a 272 px box") << "Hello book text line"
                                               << "" << 272 << 2;
}

// Typed, committed, opened again and committed unchanged: the layer reads as typed, keeps its lines
// at every step, and the unchanged reopening records nothing.
void TestTextWindow::typedTextKeepsItsLines()
{
    QFETCH(QString, typed);
    QFETCH(QString, style);
    QFETCH(int, boxWidth);
    QFETCH(int, lines);
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    QQuickItem* box = item("text_window_box");
    QQuickItem* area = item("text_window_area");
    if (boxWidth > 0) {
        QQuickItem* handle = item("text_window_resize");
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to = from + QPoint(boxWidth - int(box->width()), 0);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(view, from + (to - from) * i / 10);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(box->width(), double(boxWidth));
        area->forceActiveFocus();
    }
    typeText(typed);
    if (style == "centre") {
        clickAt(item("text_window_align_center")->mapToScene(QPointF(20, 20)).toPoint());
    } else if (!style.isEmpty()) {
        QTest::keySequence(view, QKeySequence::SelectAll);
        QQuickItem* button = item(qPrintable("text_window_" + style));
        QTRY_VERIFY(button->isEnabled());
        clickAt(button->mapToScene(QPointF(15, 15)).toPoint());
        QTest::keyClick(view, Qt::Key_End);
    }
    QTRY_COMPARE(area->property("lineCount").toInt(), lines);

    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QCOMPARE(canvas->layers().size(), 1);
    auto* layer = static_cast<TextLayer*>(canvas->layers().first().data());
    QCOMPARE(plainOf(layer->html()), typed);
    QCOMPARE(inkLines(layer->image()), lines);
    if (style == "centre")
        QCOMPARE(layer->rect().width(), 710.0);
    const QImage committed = layer->image();
    const QUuid id = layer->uuid();
    QCOMPARE(canvas->actionHistory().index(), 1);

    openLayer(layer);
    QCOMPARE(box->width(), layer->rect().width());
    QTRY_COMPARE(area->property("lineCount").toInt(), lines);
    grab(QStringLiteral("reopened_%1").arg(QTest::currentDataTag()));
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QVERIFY(layer->isShown());
    QCOMPARE(layer->uuid(), id);
    QCOMPARE(layer->image(), committed);
    QCOMPARE(canvas->actionHistory().index(), 1);
    const QImage shown = grab(QStringLiteral("shown_%1").arg(QTest::currentDataTag()));
    const QPoint ink = firstOpaquePoint(layer, 128);
    QVERIFY(ink.x() >= 0);
    QVERIFY2(qGray(shown.pixel(ink)) < 128, "the layer is drawn again where its text is");
}

void TestTextWindow::pasteFetchesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+V right after opening") << "keys";
    QTest::newRow("the menu's Вставить") << "menu";
    QTest::newRow("the middle button, from the selection") << "middle";
}

// Html on the clipboard (without a plain-text form, which the press clean-up would reduce) names
// a picture on a loopback server: pasting brings its words and never reaches the server.
void TestTextWindow::pasteFetchesNothing()
{
    QFETCH(QString, how);
    LoopbackWatch server;
    QVERIFY(server.isListening());
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<p>pasted <img src=\"http://127.0.0.1:%1/p.png\" width=\"40\" height=\"40\">"
                                 " <b>words</b></p>")
                      .arg(server.serverPort()));
    QGuiApplication::clipboard()->setMimeData(data, how == "middle" ? QClipboard::Selection : QClipboard::Clipboard);

    QMetaObject::invokeMethod(window, "show");
    if (how == "middle") {
        // X11's selection is pasted with the middle button, if at all, as the clipboard is.
        QTRY_COMPARE(window->opacity(), 1.0);
        QTest::mouseClick(view, Qt::MiddleButton, Qt::NoModifier,
                          item("text_window_area")->mapToScene(QPointF(40, 20)).toPoint());
        QVERIFY(server.quiet(view->engine()));
        QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
        const QString typed = item("text_window_area")->property("text").toString();
        QVERIFY(!typed.contains("<img"));
        QVERIFY(plainOf(typed).isEmpty() || plainOf(typed) == "pasted  words");
        return;
    }
    if (how == "menu") {
        QTRY_COMPARE(window->opacity(), 1.0);
        QQuickItem* area = item("text_window_area");
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, area->mapToScene(QPointF(40, 20)).toPoint());
        QQuickItem* paste = popupItem("text_menu_paste");
        QVERIFY(paste);
        QTRY_VERIFY(paste->isVisible() && paste->isEnabled());
        clickAt(paste->mapToScene(QPointF(20, paste->height() / 2)).toPoint());
    } else {
        QTest::keySequence(view, QKeySequence::Paste);
    }
    QTRY_VERIFY(item("text_window_area")->property("length").toInt() > 0);
    QTRY_COMPARE(window->opacity(), 1.0);
    grab("pasted_" + how);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QVERIFY(server.quiet(view->engine()));
    QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
    QCOMPARE(canvas->layers().size(), 1);
    const QString html = static_cast<TextLayer*>(canvas->layers().first().data())->html();
    QCOMPARE(plainOf(html), QString("pasted  words"));
    QVERIFY(!html.contains("<img"));
}

void TestTextWindow::hostileHtmlPastedAndReopened_data()
{
    HostileHtml::addRows();
}

// Each hostile html pasted with Ctrl+V into a new text and committed, then the same html as a book
// brings it, opened with a double click: the program lives on, the words come through, the text
// area's document holds no picture and nothing reaches the loopback server the html names.
void TestTextWindow::hostileHtmlPastedAndReopened()
{
    QFETCH(QString, html);
    QFETCH(QStringList, words);
    LoopbackWatch server;
    QVERIFY(server.isListening());
    html = HostileHtml::at(html, server.base());
    QString missing;
    QTextDocument* areaDocument =
        item("text_window_area")->property("textDocument").value<QQuickTextDocument*>()->textDocument();

    auto* data = new QMimeData;
    data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    QTest::keySequence(view, QKeySequence::Paste);
    QTRY_VERIFY(item("text_window_area")->property("length").toInt() > 0);
    QVERIFY(!HostileHtml::holdsPictures(*areaDocument));
    QVERIFY2(HostileHtml::keepsWords(areaDocument->toPlainText(), words, &missing), qPrintable(missing));
    grab(QStringLiteral("hostile_pasted"));
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QCOMPARE(canvas->layers().size(), 1);
    HostileHtml::AskingDocument committed;
    committed.setHtml(static_cast<TextLayer*>(canvas->layers().first().data())->html());
    QVERIFY2(committed.asked.isEmpty(), qPrintable(committed.asked.join(' ')));
    QVERIFY2(HostileHtml::keepsWords(committed.toPlainText(), words, &missing), qPrintable(missing));

    // The same html as a text layer of a book: a double click opens it in the window.
    auto* layer = new TextLayer(html, QSize(300, 200));
    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setPixel(5, 5, qRgba(0, 0, 0, 255));
    layer->image() = picture;
    layer->finish(false);
    layer->setRect(QRectF(200, 200, 300, 200));
    QList<QPointer<ImageLayer>> list{layer};
    canvas->loadSlide(list, QUrl(), 1, 1);
    openLayer(layer);
    QVERIFY(!HostileHtml::holdsPictures(*areaDocument));
    QVERIFY2(HostileHtml::keepsWords(areaDocument->toPlainText(), words, &missing), qPrintable(missing));
    grab(QStringLiteral("hostile_reopened"));
    QTest::keyClick(view, Qt::Key_End);
    typeText(" more");
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QCOMPARE(canvas->layers().size(), 1);
    HostileHtml::AskingDocument edited;
    edited.setHtml(static_cast<TextLayer*>(canvas->layers().first().data())->html());
    QVERIFY2(edited.asked.isEmpty(), qPrintable(edited.asked.join(' ')));
    QVERIFY2(HostileHtml::keepsWords(edited.toPlainText(), words, &missing), qPrintable(missing));
    QVERIFY(server.quiet(view->engine()));
    QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
}

// The Текст button calls show(): an open edit is committed first, as an outside press commits it.
void TestTextWindow::textButtonDuringAnEdit()
{
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    typeText("Kept");
    QMetaObject::invokeMethod(window, "show");
    QCOMPARE(canvas->layers().size(), 1);
    auto* layer = static_cast<TextLayer*>(canvas->layers().first().data());
    QCOMPARE(plainOf(layer->html()), QString("Kept"));
    QCOMPARE(window->opacity(), 1.0);
    QCOMPARE(item("text_window_area")->property("length").toInt(), 0);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    QCOMPARE(canvas->layers().size(), 1);
    QCOMPARE(canvas->actionHistory().index(), 1);

    // Pressed while the layer is opened again: unchanged, it is shown again and nothing is recorded.
    openLayer(layer);
    QMetaObject::invokeMethod(window, "show");
    QVERIFY(layer->isShown());
    QCOMPARE(canvas->actionHistory().index(), 1);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);

    // Changed, the change is kept and the layer is shown.
    openLayer(layer);
    QTest::keyClick(view, Qt::Key_End);
    typeText(" too");
    QMetaObject::invokeMethod(window, "show");
    QCOMPARE(canvas->layers().size(), 1);
    QVERIFY(layer->isShown());
    QCOMPARE(plainOf(layer->html()), QString("Kept too"));
    QCOMPARE(canvas->actionHistory().index(), 2);
    clickAt(QPoint(20, 880));
    QTRY_COMPARE(window->opacity(), 0.0);
    const QImage shown = grab("text_button_kept");
    QVERIFY(qGray(shown.pixel(firstOpaquePoint(layer, 128))) < 128);
}

// The right-button menu: three rows with their icons and labels; copy and cut wait for a selection,
// paste for something to paste; a row does its work and gives the keyboard back to the text.
void TestTextWindow::contextMenuRows()
{
    // Escape reaches a popup as a shortcut, which only the active window takes.
    view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(view));
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    typeText("Copy me");
    QQuickItem* area = item("text_window_area");
    const QPoint inText = area->mapToScene(QPointF(40, 20)).toPoint();
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, inText);

    const QList<std::tuple<const char*, const char*, const char*>> rows{
        {"text_menu_copy", "Копировать", "btn_copy.svg"},
        {"text_menu_cut", "Вырезать", "btn_cut.svg"},
        {"text_menu_paste", "Вставить", "btn_paste.svg"}};
    QQuickItem* paste = popupItem("text_menu_paste");
    QVERIFY(paste);
    QTRY_VERIFY(paste->isVisible());
    QTest::qWait(300); // the fade-in
    const QImage open = grab("context_menu");
    for (const auto& row : rows) {
        QQuickItem* entry = popupItem(std::get<0>(row));
        QCOMPARE(entry->property("text").toString(), QString::fromUtf8(std::get<1>(row)));
        const QUrl icon = QQmlProperty::read(entry, "icon.source").toUrl();
        QVERIFY2(icon.toString().endsWith(QLatin1String(std::get<2>(row))), qPrintable(icon.toString()));
        // The icon is drawn at the row's left.
        int drawn = 0;
        const QPoint corner = entry->mapToScene(QPointF(0, 0)).toPoint();
        for (int y = 0; y < int(entry->height()); ++y) {
            for (int x = 0; x < 50; ++x)
                drawn += qGray(open.pixel(corner + QPoint(x, y))) < 200;
        }
        QVERIFY2(drawn > 20, std::get<0>(row));
    }
    QVERIFY(!popupItem("text_menu_copy")->isEnabled());
    QVERIFY(!popupItem("text_menu_cut")->isEnabled());
    QVERIFY(paste->isEnabled());
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!paste->isVisible());
    QTRY_VERIFY(area->hasActiveFocus());

    QTest::keySequence(view, QKeySequence::SelectAll);
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, inText);
    QQuickItem* copy = popupItem("text_menu_copy");
    QTRY_VERIFY(copy->isVisible());
    QVERIFY(copy->isEnabled());
    QVERIFY(popupItem("text_menu_cut")->isEnabled());
    clickAt(copy->mapToScene(QPointF(20, copy->height() / 2)).toPoint());
    QTRY_VERIFY(!copy->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Copy me"));
    QTRY_VERIFY(area->hasActiveFocus());

    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, inText);
    QTRY_VERIFY(paste->isVisible());
    QTRY_VERIFY(!paste->isEnabled());
}

QTEST_MAIN(TestTextWindow)
#include "tst_textwindow.moc"
