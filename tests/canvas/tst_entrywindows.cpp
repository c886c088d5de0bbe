// The QR and link entry windows, real QML over the real canvas in a window: placement, finishing the
// edit by an outside click, by the close button and by a change of spread.
#include "canvasqml.h"
#include "hostilehtml.h"
#include "loopbackwatch.h"
#include "paintcanvas.h"
#include "qrpicture.h"
#include "toolsqml.h"
#include "webenginesandbox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Drives the two entry windows as a user would, with mouse clicks and key strokes sent to a live
// QQuickView. Each test builds its own Scene, which writes a small QML page around the entry
// window and a PaintCanvas, loads it and finds the parts by objectName. A test then opens the
// window, types or pastes, ends the edit, and reads the outcome from the canvas layers, the
// window's opacity and the text left in the box. The fade has to reach opacity 1.0 before geometry
// or pixels are checked. Tests that paste also run a loopback server that must see no request.
class TestEntryWindows : public QObject
{
    Q_OBJECT

    struct Scene
    {
        // Owns the loaded QML tree. The canvas, window and leftMenu pointers point into that tree,
        // so they are valid only as long as this Scene lives.
        QQuickView view;
        PaintCanvas* canvas = nullptr;
        QQuickItem* window = nullptr;
        QObject* leftMenu = nullptr;
        QTemporaryDir dir;

        // Loads the page and looks up its parts. The file argument is the name of the QML type to
        // create, so a row's "QRTextWindow" becomes the element "QRTextWindow { objectName:
        // "entry" }".
        explicit Scene(const QString& file)
        {
            // The entry window is created inside this page, so the ids, getScaledValue() and
            // appFonts declared here are within its reach. getScaledValue() returns its argument
            // unchanged, which keeps sizes in plain pixels for the tests to compare. The root is
            // 1200 x 800 while the canvas is 1000 x 600; the expected placement is worked out from
            // the root.
            const QString qml =
                QString("import QtQuick 2.15\n"
                        "import PaintCanvas 1.0\n"
                        "import \"file://%1/qml\"\n"
                        "Item {\n"
                        "    width: 1200; height: 800\n"
                        "    function getScaledValue(v) { return v }\n"
                        "    property var appFonts: [\"Carlito\"]\n"
                        "    QtObject { id: left_menu; objectName: \"leftMenu\"; signal startedWorkWithSlide() }\n"
                        "    PaintCanvas { id: paint_canvas; objectName: \"canvas\"; width: 1000; height: 600 }\n"
                        "    %2 { objectName: \"entry\" }\n"
                        "}\n")
                    .arg(PAGEMOOR_SOURCE_DIR, file);
            // The file must be closed before setSource() reads it, or part of the text could still
            // sit in the write buffer.
            QFile f(dir.path() + "/scene.qml");
            f.open(QIODevice::WriteOnly);
            f.write(qml.toUtf8());
            f.close();
            // A local file loads synchronously, so rootObject() can be asked for on the next line.
            view.setSource(QUrl::fromLocalFile(f.fileName()));
            canvas = view.rootObject()->findChild<PaintCanvas*>("canvas");
            window = view.rootObject()->findChild<QQuickItem*>("entry");
            leftMenu = view.rootObject()->findChild<QObject*>("leftMenu");
            // Clicks, keys and grabs need a window that is really on screen, hence the wait for
            // exposure.
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        QQuickItem* box() { return window->property("textBox").value<QQuickItem*>(); }
        // The tests pass this item's text through plainTextOfHtml() or search it for a substring,
        // because it may come back as html and not as the bare words.
        QQuickItem* area() { return window->property("textArea").value<QQuickItem*>(); }
        // Opens the window, waits out the fade and sends one key click per character. Characters
        // go through toLatin1(), so text must stay within Latin-1. Focus is forced here;
        // openedBoxTakesTheKeyboard() avoids this helper so that it can test the window's own
        // focusing.
        void type(const QString& text)
        {
            QMetaObject::invokeMethod(window, "show");
            QTRY_COMPARE(window->property("opacity").toDouble(), 1.0);
            area()->forceActiveFocus();
            for (const QChar c : text)
                QTest::keyClick(&view, c.toLatin1());
        }
        // layers() holds QPointers, which turn null when their layer is deleted, so only the live
        // entries are counted.
        int layerCount()
        {
            int n = 0;
            for (const auto& l : canvas->layers())
                n += l ? 1 : 0;
            return n;
        }
    };

private slots:
    // Runs once before the tests. The QML types must be registered before the first Scene imports
    // PaintCanvas 1.0.
    void initTestCase()
    {
        registerCanvasQmlTypes();
        registerToolsQmlTypes();
    }

    // 710 x 64 in the middle: x = round(1200 / 2 - 710 / 2) = 245, y = 800 / 2 - 60 / 2 - 64 / 2 = 338.
    void showPlacesTheBox_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("QR") << "QRTextWindow";
        QTest::newRow("link") << "LinkTextWindow";
    }
    void showPlacesTheBox()
    {
        QFETCH(QString, file);
        Scene scene(file);
        QVERIFY(scene.window);
        QCOMPARE(scene.window->isVisible(), false);
        QMetaObject::invokeMethod(scene.window, "show");
        QTRY_COMPARE(scene.window->property("opacity").toDouble(), 1.0);
        QCOMPARE(QRectF(scene.box()->x(), scene.box()->y(), scene.box()->width(), scene.box()->height()),
                 QRectF(245, 338, 710, 64));
        QVERIFY(scene.window->isVisible());
        // The dashed "#9DB2B2" border inset by its width, white inside.
        QTest::qWait(100);
        // Box coordinates are used directly as image pixels below, which holds at a device pixel
        // ratio of 1.
        const QImage shot = scene.view.grabWindow();
        // Set ENTRY_SHOT to a file path to keep the picture for looking at by eye.
        if (qEnvironmentVariableIsSet("ENTRY_SHOT"))
            shot.save(qEnvironmentVariable("ENTRY_SHOT"));
        // Samples 60 pixels along y = 340, two below the box's top edge. A match needs red within
        // 118 to 196 and green and blue within 139 to 217, so white does not count. A solid line
        // would give about 60 and a missing one 0; a dashed one falls between 15 and 45.
        int borderPixels = 0;
        for (int x = 245; x < 245 + 60; ++x) {
            const QColor c = shot.pixelColor(x, 338 + 2);
            borderPixels += qAbs(c.red() - 0x9D) < 40 && qAbs(c.green() - 0xB2) < 40 && qAbs(c.blue() - 0xB2) < 40 &&
                            c != Qt::white;
        }
        QVERIFY2(borderPixels >= 15 && borderPixels <= 45, qPrintable(QString::number(borderPixels)));
        QCOMPARE(shot.pixelColor(245 + 355, 338 + 50), QColor(Qt::white));
    }

    // An outside click commits once and empties the text; the close button commits nothing.
    void finishingTheEdit_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("layers");
        QTest::newRow("QR, outside click") << "QRTextWindow"
                                           << "outside" << 1;
        QTest::newRow("QR, close button") << "QRTextWindow"
                                          << "close" << 0;
        QTest::newRow("link, outside click") << "LinkTextWindow"
                                             << "outside" << 1;
        QTest::newRow("link, close button") << "LinkTextWindow"
                                            << "close" << 0;
        QTest::newRow("QR, click in the box") << "QRTextWindow"
                                              << "inside" << 0;
    }
    // The layers column is the number of layers expected on a canvas that starts empty.
    void finishingTheEdit()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(int, layers);
        Scene scene(file);
        const int statesBefore = scene.canvas->actionHistory().stateCount();
        scene.type("example.org");
        QTRY_VERIFY(scene.area()->property("text").toString().contains("example.org"));
        if (how == "outside") {
            // (50, 50) lies on the canvas but well outside the box, which spans x 245 to 955 and y
            // 338 to 402.
            QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(50, 50));
        } else if (how == "inside") {
            // The middle of the box: 245 + 355 = 600 and 338 + 32 = 370.
            QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(600, 370));
        } else {
            QQuickItem* close = scene.window->findChild<QQuickItem*>("closeButton");
            QVERIFY(close);
            // mouseClick() takes window coordinates, so the button's centre is mapped out of its
            // own coordinate system.
            const QPointF c = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
            QTest::mouseClick(&scene.view, Qt::LeftButton, {}, c.toPoint());
        }
        // A fixed wait, because a retrying compare against 0 layers would pass at once and miss a
        // layer added late.
        QTest::qWait(300);
        QCOMPARE(scene.layerCount(), layers);
        if (how != "inside") {
            // The fade may lag behind a link's page starting to load.
            QTRY_COMPARE(scene.window->property("opacity").toDouble(), 0.0);
            QCOMPARE(scene.window->isVisible(), false);
            QVERIFY(plainTextOfHtml(scene.area()->property("text").toString()).isEmpty());
        }
        // Only the QR window's layer can be decoded back to its text. The history growing by
        // exactly one state shows that the click committed once.
        if (layers && file == "QRTextWindow") {
            QCOMPARE(QrPicture::decode(scene.canvas->layers().first()->image()), QString("example.org"));
            QCOMPARE(scene.canvas->actionHistory().stateCount(), statesBefore + 1);
        }
    }

    // Opened, the box takes the keyboard at once and shows what to type while it is empty.
    void openedBoxTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("hint");
        QTest::newRow("QR") << "QRTextWindow"
                            << "Введите текст для QR-кода";
        QTest::newRow("link") << "LinkTextWindow"
                              << "Введите адрес сайта";
    }
    // Focus is never forced here, so the keys reach the box only if show() itself gave it the
    // focus.
    void openedBoxTakesTheKeyboard()
    {
        QFETCH(QString, file);
        QFETCH(QString, hint);
        Scene scene(file);
        QMetaObject::invokeMethod(scene.window, "show");
        QQuickItem* shown = scene.window->findChild<QQuickItem*>("hint");
        QVERIFY(shown);
        QCOMPARE(shown->property("text").toString(), hint);
        QTRY_COMPARE(scene.window->property("opacity").toDouble(), 1.0);
        // The hint is drawn in the empty box: grey, left of the box's middle.
        const QImage empty = scene.view.grabWindow();
        // Scans x 255 to 599 and y 348 to 391, ten pixels in from the edges so the dashed border
        // is not counted. Anything darker than grey 230 on the white box is taken as hint text.
        int hintPixels = 0;
        for (int y = 338 + 10; y < 338 + 54; ++y) {
            for (int x = 245 + 10; x < 245 + 355; ++x)
                hintPixels += qGray(empty.pixel(x, y)) < 230;
        }
        QVERIFY2(hintPixels > 50, qPrintable(QString::number(hintPixels)));

        // QByteArray leaves out the terminating zero, which looping over the bare literal would
        // send as a key.
        for (const char c : QByteArray("example.org"))
            QTest::keyClick(&scene.view, c);
        QCOMPARE(plainTextOfHtml(scene.area()->property("text").toString()), QString("example.org"));
        QVERIFY(!shown->isVisible());
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(scene.layerCount(), 1);
    }

    // A text that is no web address is refused and stays in the box to be corrected; corrected, it
    // becomes the link.
    void refusedLinkStaysInTheBox()
    {
        Scene scene("LinkTextWindow");
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        scene.type("see my page");
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(50, 50));
        // Compared without retrying, so the refusal has to be signalled while the click is being
        // handled.
        QCOMPARE(errors.count(), 1);
        // Gives a wrongly started fade time to show before the opacity is checked.
        QTest::qWait(300);
        QCOMPARE(scene.window->property("opacity").toDouble(), 1.0);
        QCOMPARE(plainTextOfHtml(scene.area()->property("text").toString()), QString("see my page"));
        QCOMPARE(scene.layerCount(), 0);
        QVERIFY(scene.area()->hasActiveFocus());

        // Selecting everything first makes the new address replace the refused text and not extend
        // it.
        QTest::keySequence(&scene.view, QKeySequence::SelectAll);
        for (const char c : QByteArray("example.org"))
            QTest::keyClick(&scene.view, c);
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(scene.window->property("opacity").toDouble(), 0.0);
        QCOMPARE(scene.layerCount(), 1);
        // Still the one error from the first click; the corrected address raised none.
        QCOMPARE(errors.count(), 1);
    }

    // The paste button with html naming a picture on a loopback server: the words arrive, nothing
    // reaches the server, and the QR code holds the words alone (no object character for the
    // picture).
    void pasteButtonFetchesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("QR") << "QRTextWindow";
        QTest::newRow("link") << "LinkTextWindow";
    }
    void pasteButtonFetchesNothing()
    {
        QFETCH(QString, file);
        LoopbackWatch server;
        QVERIFY(server.isListening());
        auto* data = new QMimeData;
        data->setHtml(
            QStringLiteral("<p>example.org<img src=\"http://127.0.0.1:%1/p.png\" width=\"30\" height=\"30\"></p>")
                .arg(server.serverPort()));
        QGuiApplication::clipboard()->setMimeData(data);
        // The clipboard takes ownership of the data it is given, so the selection needs an object
        // of its own.
        auto* selection = new QMimeData;
        selection->setHtml(data->html());
        QGuiApplication::clipboard()->setMimeData(selection, QClipboard::Selection);

        Scene scene(file);
        QMetaObject::invokeMethod(scene.window, "show");
        QTRY_COMPARE(scene.window->property("opacity").toDouble(), 1.0);
        // X11's middle-button paste of the selection brings nothing either.
        QTest::mouseClick(&scene.view, Qt::MiddleButton, {}, QPoint(600, 370));
        QTest::qWait(300);
        // Checked before the paste button is used, so a picture found here could only have come
        // from the middle click.
        QVERIFY(!scene.area()->property("text").toString().contains("<img"));
        QQuickItem* paste = scene.window->findChild<QQuickItem*>("pasteButton");
        QVERIFY(paste);
        QTest::mouseClick(&scene.view, Qt::LeftButton, {},
                          paste->mapToScene(QPointF(paste->width() / 2, paste->height() / 2)).toPoint());
        // An exact match also rules out an object character left in the picture's place.
        QTRY_COMPARE(plainTextOfHtml(scene.area()->property("text").toString()), QString("example.org"));
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(scene.layerCount(), 1);
        // asked() is read only after quiet() has held, and after the commit, so requests caused by
        // pasting and by committing are both covered.
        QVERIFY(server.quiet(scene.view.engine()));
        QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
        if (file == "QRTextWindow")
            QCOMPARE(QrPicture::decode(scene.canvas->layers().first()->image()), QString("example.org"));
    }

    // Each hostile html through the paste button of both boxes: the program lives on, the words come
    // through, the box's document holds no picture and nothing reaches the loopback server.
    void hostileHtmlByThePasteButton_data() { HostileHtml::addRows(); }
    // One server serves both boxes of a row, and its base address is put into the html before the
    // first paste.
    void hostileHtmlByThePasteButton()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, words);
        LoopbackWatch server;
        QVERIFY(server.isListening());
        html = HostileHtml::at(html, server.base());
        for (const QString& file : {QStringLiteral("QRTextWindow"), QStringLiteral("LinkTextWindow")}) {
            // New data for each pass, since the clipboard owns the previous object and deletes it
            // when replaced.
            auto* data = new QMimeData;
            data->setHtml(html);
            QGuiApplication::clipboard()->setMimeData(data);
            Scene scene(file);
            QMetaObject::invokeMethod(scene.window, "show");
            QTRY_COMPARE(scene.window->property("opacity").toDouble(), 1.0);
            QQuickItem* paste = scene.window->findChild<QQuickItem*>("pasteButton");
            QVERIFY(paste);
            QTest::mouseClick(&scene.view, Qt::LeftButton, {},
                              paste->mapToScene(QPointF(paste->width() / 2, paste->height() / 2)).toPoint());
            // The words differ from row to row, so any content at all is the sign that the paste
            // has arrived.
            QTRY_VERIFY(scene.area()->property("length").toInt() > 0);
            // Looks into the live document and not the text property, so that a picture held there
            // is found directly. The document belongs to the text area and goes away with the
            // scene.
            QTextDocument* document =
                scene.area()->property("textDocument").value<QQuickTextDocument*>()->textDocument();
            QVERIFY(!HostileHtml::holdsPictures(*document));
            QString missing;
            QVERIFY2(HostileHtml::keepsWords(document->toPlainText(), words, &missing),
                     qPrintable(file + ": " + missing));
            // Drawn with what it holds; then the close button clears it and adds nothing.
            scene.view.grabWindow();
            QQuickItem* close = scene.window->findChild<QQuickItem*>("closeButton");
            QVERIFY(close);
            QTest::mouseClick(&scene.view, Qt::LeftButton, {},
                              close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
            QTRY_COMPARE(scene.window->property("opacity").toDouble(), 0.0);
            QCOMPARE(scene.layerCount(), 0);
            QVERIFY(server.quiet(scene.view.engine()));
            QVERIFY2(server.asked().isEmpty(), qPrintable("asked: " + server.asked().join(' ')));
        }
    }

    // The spread is about to change: the entry lands on the spread it was typed on.
    void spreadChangeCommitsFirst()
    {
        Scene scene("QRTextWindow");
        scene.type("page one");
        QList<QPointer<ImageLayer>> otherSpread;
        QList<QPointer<ImageLayer>> typedOn;
        // As the page panel does: first the signal, then the new spread comes.
        QMetaObject::invokeMethod(scene.leftMenu, "startedWorkWithSlide");
        // Taken before loadSlide() swaps the layers. The signal's handler must already have
        // committed by now, as nothing here waits for it.
        typedOn = scene.canvas->layers();
        scene.canvas->loadSlide(otherSpread, QUrl(), 1, 4);
        QCOMPARE(typedOn.size(), 1);
        QCOMPARE(QrPicture::decode(typedOn.first()->image()), QString("page one"));
        // otherSpread is empty, so any layer counted now would be the entry landing on the wrong
        // spread.
        QCOMPARE(scene.layerCount(), 0);
        QTest::qWait(300);
        QCOMPARE(scene.window->isVisible(), false);
        // The old layers outlive loadSlide(), as decoding one above relies on, and the canvas no
        // longer lists them, so the test frees them.
        qDeleteAll(typedOn);
    }
};

// Written out in place of a QTEST_MAIN macro because allowWebEngineAsRoot() has to run before the
// QApplication exists. The exit code is qExec()'s result, which is 0 when all tests pass.
int main(int argc, char** argv)
{
    // The link window's QML brings the web engine in.
    allowWebEngineAsRoot();
    QApplication app(argc, argv);
    TestEntryWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_entrywindows.moc"
