// Text as typed, in the program's editor screen: typed after the Текст button, committed by a press
// anywhere on the screen, opened again by a double click on the layer, committed unchanged, saved
// and opened again; the Текст button pressed during an edit; the toolbar dragged off the page; the
// link box typed into as soon as it opens.

#include "loopbackwatch.h"
#include "paintcanvas.h"
#include "shellwindow.h"
#include "textlayer.h"
#include "textlines.h"

#include <QTemporaryDir>

namespace {

// A point on the screen below the page area, away from every panel: a press there is "outside".
const QPoint kOffThePage(960, 1040);

} // namespace

class TestTextShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void typedTextRoundTrip_data();
    void typedTextRoundTrip();
    void textButtonDuringAnEdit();
    void toolbarDragsOverTheWindow();
    void linkBoxTakesTheKeyboard();
    void bookTextNamingARemotePicture();

private:
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, shell->window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    bool open() { return shell->eval("text_window.opacity === 1").toBool(); }
    bool closed() { return shell->eval("text_window.opacity === 0").toBool(); }
    QList<TextLayer*> textLayers()
    {
        QList<TextLayer*> found;
        for (const QPointer<ImageLayer>& layer : canvas->layers()) {
            if (auto* text = qobject_cast<TextLayer*>(layer.data()))
                found << text;
        }
        return found;
    }
    // The canvas point of a layer's first inked pixel, on the screen.
    QPoint inkOf(const TextLayer* layer)
    {
        const QImage& picture = layer->image();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) > 128)
                    return canvas->mapToScene(layer->rect().topLeft() + QPointF(x, y)).toPoint();
            }
        }
        return QPoint(-1, -1);
    }
    // A press on the layer selects it, a double click on its frame opens it in the text window.
    void reopen(TextLayer* layer)
    {
        const QPoint ink = inkOf(layer);
        QVERIFY(ink.x() >= 0);
        if (canvas->selection().isEmpty())
            shell->click(ink);
        QTRY_COMPARE(canvas->selection().size(), 1);
        QTest::qWait(100);
        QTest::mouseDClick(shell->window, Qt::LeftButton, Qt::NoModifier, ink);
        QTRY_VERIFY(open());
        QVERIFY(!layer->isShown());
    }

    // Saved as the page panel saves and opened again as it opens: the one text layer of the opened
    // book, made anew by the text generator in place of `layer`.
    TextLayer* saveAndOpen(const TextLayer* layer)
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("book.kelm");
        shell->eval(QStringLiteral("left_menu.startSaveSlides(LocalUrl.fromPath('%1'))").arg(file));
        const auto idle = [this] { return !shell->eval("main_window.loading_popup.visible").toBool(); };
        if (!QTest::qWaitFor([&] { return QFileInfo(file).size() > 0 && idle(); }, 20000))
            return nullptr;
        shell->eval(QStringLiteral("left_menu.openVeskFile(LocalUrl.fromPath('%1'))").arg(file));
        const auto opened = [&] { return textLayers().size() == 1 && textLayers().first() != layer && idle(); };
        return QTest::qWaitFor(opened, 20000) ? textLayers().first() : nullptr;
    }

    std::unique_ptr<ShellWindow> shell;
    PaintCanvas* canvas = nullptr;
};

void TestTextShell::init()
{
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    canvas = qobject_cast<PaintCanvas*>(shell->byId("paint_canvas"));
    QVERIFY(canvas);
    // The press below the page area lands on no panel.
    QQuickItem* page = shell->item("pageArea");
    QVERIFY(!QRectF(page->mapToScene(QPointF(0, 0)), page->size()).contains(kOffThePage));
}

void TestTextShell::cleanup()
{
    shell.reset();
}

void TestTextShell::cleanupTestCase()
{
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestTextShell::typedTextRoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<int>("boxWidth"); // 0: the new text's box
    QTest::addColumn<int>("lines");

    // In the program's first font at 24 pt: "Hello world" is about 160 px wide, the sentence below about
    // 560, all on one line of the new text's box; "Hello book text" is wider than the 252 px inside the
    // margins of a 272 px box, "Hello book" is not.
    QTest::newRow("Hello world") << "Hello world" << false << 0 << 1;
    QTest::newRow("words like markup rules") << "see url(abc) and x src=1 here @import y; end" << false << 0 << 1;
    QTest::newRow("typed tags") << "<b>not markup</b>" << false << 0 << 1;
    QTest::newRow("entities") << "a & b < c" << false << 0 << 1;
    QTest::newRow("Cyrillic") << "Съешь же ещё этих мягких булок" << false << 0 << 1;
    QTest::newRow("centred") << "In the middle" << true << 0 << 1;
    QTest::newRow("two lines in a 272 px box") << "Hello book text line" << false << 272 << 2;
}

void TestTextShell::typedTextRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(bool, centred);
    QFETCH(int, boxWidth);
    QFETCH(int, lines);

    shell->click(ShellWindow::scenePoint(shell->item("btn_text")));
    QTRY_VERIFY(open());
    QQuickItem* box = shell->item("text_window_box");
    QQuickItem* area = shell->item("text_window_area");
    if (boxWidth > 0) {
        QQuickItem* handle = shell->item("text_window_resize");
        const QPoint from = ShellWindow::scenePoint(handle);
        shell->drag(from, from + QPoint(boxWidth - int(box->width()), 0));
        QCOMPARE(box->width(), double(boxWidth));
        area->forceActiveFocus();
    }
    type(typed);
    if (centred)
        shell->click(ShellWindow::scenePoint(shell->item("text_window_align_center")));
    QTRY_COMPARE(area->property("lineCount").toInt(), lines);

    // Committed by a press off the page.
    shell->click(kOffThePage);
    QTRY_VERIFY(closed());
    QCOMPARE(textLayers().size(), 1);
    TextLayer* layer = textLayers().first();
    QCOMPARE(plainOf(layer->html()), typed);
    QCOMPARE(inkLines(layer->image()), lines);
    const QSizeF size = layer->rect().size();
    const int states = canvas->actionHistory().index();

    // Opened again and left unchanged: the same lines, nothing recorded, the same picture.
    const QImage committed = layer->image();
    reopen(layer);
    QTRY_COMPARE(area->property("lineCount").toInt(), lines);
    shell->click(kOffThePage);
    QTRY_VERIFY(closed());
    QVERIFY(layer->isShown());
    QCOMPARE(layer->image(), committed);
    QCOMPARE(canvas->actionHistory().index(), states);

    // Saved and opened again: the text generator lays the html out anew, in the same lines.
    TextLayer* opened = saveAndOpen(layer);
    QVERIFY(opened);
    QCOMPARE(plainOf(opened->html()), typed);
    QCOMPARE(opened->rect().size(), size);
    QCOMPARE(inkLines(opened->image()), lines);
    QTest::qWait(100);
    QVERIFY(
        shell->window->grabWindow().save(grabPath(QStringLiteral("text_opened_%1.png").arg(QTest::currentDataTag()))));

    // Opened in the text window, still the same lines; unchanged, nothing is recorded.
    const int openedStates = canvas->actionHistory().index();
    reopen(opened);
    QTRY_COMPARE(area->property("lineCount").toInt(), lines);
    shell->click(kOffThePage);
    QTRY_VERIFY(closed());
    QVERIFY(opened->isShown());
    QCOMPARE(canvas->actionHistory().index(), openedStates);
}

// The Текст button during an edit commits it; during the edit of a layer, the layer stays visible.
void TestTextShell::textButtonDuringAnEdit()
{
    const QPoint button = ShellWindow::scenePoint(shell->item("btn_text"));
    shell->click(button);
    QTRY_VERIFY(open());
    type("Kept");
    shell->click(button);
    QTRY_COMPARE(textLayers().size(), 1);
    TextLayer* layer = textLayers().first();
    QCOMPARE(plainOf(layer->html()), QString("Kept"));
    QVERIFY(open());
    shell->click(kOffThePage);
    QTRY_VERIFY(closed());
    QCOMPARE(textLayers().size(), 1);

    reopen(layer);
    shell->click(button);
    QVERIFY(layer->isShown());
    shell->click(kOffThePage);
    QTRY_VERIFY(closed());
    QTest::qWait(100);
    const QImage shown = shell->window->grabWindow();
    QVERIFY(shown.save(grabPath("text_button_during_edit.png")));
    QVERIFY2(qGray(shown.pixel(inkOf(layer))) < 128, "the layer is drawn on the page");
    QCOMPARE(textLayers().size(), 1);
}

// The toolbar goes anywhere in the main window that the panels and bars lying above it leave free
// (beside the page panel, left of the right menu, above the bottom bars), off the page area too,
// and the text still commits.
void TestTextShell::toolbarDragsOverTheWindow()
{
    shell->click(ShellWindow::scenePoint(shell->item("btn_text")));
    QTRY_VERIFY(open());
    const QRectF free = shell->eval("main_screen.pageToolArea").toRectF();
    QCOMPARE(free.left(), shell->item("leftMenu")->width());
    QVERIFY(free.right() <= shell->item("rightMenu")->mapToScene(QPointF(0, 0)).x());
    QVERIFY(free.bottom() <= shell->item("naviLayout")->mapToScene(QPointF(0, 0)).y());
    QQuickItem* toolbar = shell->item("text_window_toolbar");
    const QPoint grip = ShellWindow::scenePoint(toolbar, QPointF(toolbar->width() - 10, 10));
    // Beyond the window's corner: the toolbar stops at the free area's corner (the drag starts a
    // few pixels late).
    shell->drag(grip, QPoint(shell->window->width() + 50, -50));
    const QRectF placed(toolbar->mapToScene(QPointF(0, 0)), toolbar->size());
    QCOMPARE(placed.right(), free.right());
    QCOMPARE(placed.top(), 0.0);
    shell->drag(ShellWindow::scenePoint(toolbar, QPointF(10, 10)), QPoint(-200, shell->window->height() + 200));
    QCOMPARE(toolbar->mapToScene(QPointF(0, toolbar->height())), free.bottomLeft());
    QTest::qWait(100);
    QVERIFY(shell->window->grabWindow().save(grabPath("text_toolbar_corner.png")));
}

// The link box opened from the tools row takes what is typed at once; a refused link stays in it.
void TestTextShell::linkBoxTakesTheKeyboard()
{
    shell->click(ShellWindow::scenePoint(shell->item("btn_tools_menu")));
    QTRY_VERIFY(shell->eval("right_menu.tools.isShow").toBool());
    QTest::qWait(600);
    shell->click(ShellWindow::scenePoint(shell->item("btn_link")->childItems().first()));
    QTRY_VERIFY(shell->eval("linkTextWindow.opacity > 0").toBool());
    type("not a link");
    QCOMPARE(plainOf(shell->eval("linkTextWindow.textArea.text").toString()), QString("not a link"));
    shell->click(kOffThePage);
    QTest::qWait(400);
    QVERIFY(shell->eval("linkTextWindow.opacity === 1").toBool());
    QCOMPARE(plainOf(shell->eval("linkTextWindow.textArea.text").toString()), QString("not a link"));
    QVERIFY(canvas->layers().isEmpty());
}

// A book whose text names a picture on a loopback server (as a file from elsewhere may): opening it
// re-renders the text without a request to the server, and the text window opens it without one.
void TestTextShell::bookTextNamingARemotePicture()
{
    LoopbackWatch server;
    QVERIFY(server.isListening());
    shell->click(ShellWindow::scenePoint(shell->item("btn_text")));
    QTRY_VERIFY(open());
    type("Remote");
    shell->click(kOffThePage);
    QTRY_COMPARE(textLayers().size(), 1);
    TextLayer* layer = textLayers().first();
    layer->setHtml(layer->html().replace(
        "Remote", QStringLiteral("Remote<img src=\"http://127.0.0.1:%1/p.png\" width=\"30\" height=\"30\">")
                      .arg(server.serverPort())));

    TextLayer* opened = saveAndOpen(layer);
    QVERIFY(opened);
    QCOMPARE(plainOf(opened->html()).remove(QChar::ObjectReplacementCharacter), QString("Remote"));
    QVERIFY(inkLines(opened->image()) == 1);
    reopen(opened);
    QVERIFY(server.quiet(&shell->engine));
    QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
    shell->click(kOffThePage);
    QTRY_VERIFY(closed());
}

int main(int argc, char** argv)
{
    return runShellTest<TestTextShell>(argc, argv);
}

#include "tst_textshell.moc"
