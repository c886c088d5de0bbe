// The formatting bridge between a rich-text TextEdit and the text window's controls.

#include "documenthandler.h"
#include "hostilehtml.h"
#include "richtextsanitizer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtTest>

using HostileHtml::AskingDocument;
using HostileHtml::holdsPictures;

namespace {

// Records the names of the handler's signals in the order they come.
class SignalLog : public QObject
{
public:
    // Each name gets its own spy, so the log answers how often a signal came since construction.
    // cursorSignals checks the order between different signals with connections of its own.
    explicit SignalLog(DocumentHandler* handler)
    {
        const QStringList names{"fontFamilyChanged",  "alignmentChanged",      "boldChanged",
                                "italicChanged",      "underlineChanged",      "fontSizeChanged",
                                "textColorChanged",   "cursorPositionChanged", "selectionStartChanged",
                                "selectionEndChanged"};
        for (const QString& name : names) {
            // The leading "2" is the code the SIGNAL() macro puts before a signature, so
            // "boldChanged" becomes "2boldChanged()", the form the string-based QSignalSpy
            // constructor expects. A name without a matching signal that takes no arguments leaves
            // an invalid spy, whose count stays 0.
            const QByteArray signature = "2" + name.toLatin1() + "()";
            auto* spy = new QSignalSpy(handler, signature.constData());
            spies.append(qMakePair(name, spy));
        }
    }
    // The spies have no parent and belong to this log. qDeleteAll needs a container of plain
    // pointers, so the names are stripped off first.
    ~SignalLog() override { qDeleteAll(spiesOnly()); }
    // The sum over all watched signals; a total of 0 proves that a call was silent altogether.
    int total() const
    {
        int n = 0;
        for (const auto& pair : spies)
            n += pair.second->count();
        return n;
    }
    // An unwatched name gives -1 rather than 0, so a misspelt name fails a comparison with 0
    // instead of passing as a signal that did not come.
    int count(const QString& name) const
    {
        for (const auto& pair : spies) {
            if (pair.first == name)
                return pair.second->count();
        }
        return -1;
    }

private:
    QList<QSignalSpy*> spiesOnly() const
    {
        QList<QSignalSpy*> out;
        for (const auto& pair : spies)
            out.append(pair.second);
        return out;
    }
    QList<QPair<QString, QSignalSpy*>> spies;
};

// Bold state of every character, as a string of 'B' and '.'.
QString boldMap(QTextDocument* doc)
{
    QString map;
    QTextCursor cursor(doc);
    // QTextCursor::charFormat() describes the character before the position, so position i yields
    // the map entry i - 1. characterCount() includes the closing paragraph separator: "hello
    // world" counts 12, the loop runs from 1 to 11 and the map has 11 entries.
    for (int i = 1; i < doc->characterCount(); ++i) {
        cursor.setPosition(i);
        map += cursor.charFormat().fontWeight() == QFont::Bold ? QLatin1Char('B') : QLatin1Char('.');
    }
    return map;
}

} // namespace

// Drives a DocumentHandler bound to the document of a real TextEdit. Qt Test runs init and cleanup
// around each test function and each of its data rows, so no text, selection or signal count
// carries over from one row to the next.
class TestDocumentHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void characterFormats_data();
    void characterFormats();
    void familyTakesTheFormatAtTheSelectionEnd();
    void alignmentCoversWholeParagraphs();
    void cursorSignals();
    void withoutDocument();
    void sizeAndHtml();
    void loadAndSaveLocalFilesOnly();
    void resourceReferencesDropped_data();
    void resourceReferencesDropped();
    void pastedContent_data();
    void pastedContent();
    void renderableCopyHoldsNoImage();
    void hostileHtmlThroughEveryCleanUp_data();
    void hostileHtmlThroughEveryCleanUp();

private:
    // One engine serves all rows; it is a member so that it outlives each edit created from it.
    QQmlEngine engine;
    QQuickItem* edit = nullptr;
    // Borrowed from the edit, which owns it; it is gone once cleanup deletes the edit.
    QTextDocument* doc = nullptr;
    DocumentHandler* handler = nullptr;
};

// The document comes from a TextEdit made in QML because the handler takes a QQuickTextDocument,
// which the edit's textDocument property supplies. The component may go out of scope here, since
// the created item does not depend on it.
void TestDocumentHandler::init()
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nTextEdit { textFormat: TextEdit.RichText; width: 400 }", QUrl());
    edit = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(edit, qPrintable(component.errorString()));
    auto* quickDocument = edit->property("textDocument").value<QQuickTextDocument*>();
    QVERIFY(quickDocument);
    doc = quickDocument->textDocument();
    handler = new DocumentHandler;
    handler->setDocument(quickDocument);
}

// The handler goes first because it was bound to a document that dies with the edit.
void TestDocumentHandler::cleanup()
{
    delete handler;
    delete edit;
}

// The bold column has one letter per character of the text. selStart and selEnd both 0 mean no
// selection, and then the cursor decides what is formatted.
void TestDocumentHandler::characterFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("bold");

    // The cursor stands between "e" and "l", so the whole word, characters 0 to 4, turns bold.
    QTest::newRow("inside a word") << "hello world" << 2 << 0 << 0 << "BBBBB......";
    // Position 2 lies between the two spaces and touches no word, so nothing is formatted.
    QTest::newRow("between two spaces") << "a  b" << 2 << 0 << 0 << "....";
    // The selection wins over the cursor at 0: characters 3 to 7 turn bold, the end position 8
    // being exclusive.
    QTest::newRow("a selection") << "hello world" << 0 << 3 << 8 << "...BBBBB...";
    // Position 11 is behind the last letter and still counts as being in "world".
    QTest::newRow("end of a word") << "hello world" << 11 << 0 << 0 << "......BBBBB";
}

void TestDocumentHandler::characterFormats()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QString, bold);

    doc->setPlainText(text);
    handler->setCursorPosition(cursor);
    handler->setSelectionStart(selStart);
    handler->setSelectionEnd(selEnd);
    // Made after the positions are set, because moving the cursor announces boldChanged as well
    // and would spoil the count.
    QSignalSpy boldSpy(handler, &DocumentHandler::boldChanged);
    handler->setBold(true);
    QCOMPARE(boldMap(doc), bold);
    // One announcement is expected for each row, even for "between two spaces", where no character
    // changes.
    QCOMPARE(boldSpy.count(), 1);

    // The others merge into the same text, keeping the bold.
    handler->setItalic(true);
    handler->setUnderline(true);
    handler->setTextColor(QColor(10, 20, 30));
    handler->setFontSize(31);
    QCOMPARE(boldMap(doc), bold);
    // The row without bold text gives -1 and skips the probe, as it has no formatted character to
    // look at.
    const int marked = bold.indexOf(QLatin1Char('B'));
    if (marked >= 0) {
        QTextCursor probe(doc);
        // One past the index, because charFormat() reads the character before the position: for
        // "hello", index 0 is read at position 1.
        probe.setPosition(marked + 1);
        QVERIFY(probe.charFormat().fontItalic());
        QVERIFY(probe.charFormat().fontUnderline());
        QCOMPARE(probe.charFormat().foreground().color(), QColor(10, 20, 30));
        QCOMPARE(probe.charFormat().fontPointSize(), 31.0);
    }
    // A size of 0 changes nothing and says nothing.
    QSignalSpy sizeSpy(handler, &DocumentHandler::fontSizeChanged);
    handler->setFontSize(0);
    QCOMPARE(sizeSpy.count(), 0);
}

// Setting the family over a mixed selection spreads the format found at its end. "plain BOLD" has
// six normal and four bold characters; the selection ends in the bold part, so after the call all
// ten are expected to be bold, not merely in the new family.
void TestDocumentHandler::familyTakesTheFormatAtTheSelectionEnd()
{
    doc->setHtml("plain <b>BOLD</b>");
    handler->setSelectionStart(0);
    handler->setSelectionEnd(10);
    QCOMPARE(boldMap(doc), QString("......BBBB"));
    handler->setFontFamily("DejaVu Serif");
    QCOMPARE(boldMap(doc), QString("BBBBBBBBBB"));
    QTextCursor probe(doc);
    // The first character, which was not bold before, shows that the family reached the start of
    // the selection too.
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontFamily(), QString("DejaVu Serif"));
    QCOMPARE(handler->fontFamily(), QString("DejaVu Serif"));
}

void TestDocumentHandler::alignmentCoversWholeParagraphs()
{
    // "first paragraph" takes positions 0 to 14 and its separator 15, so "second" starts at 16 and
    // the selection from 2 to 18 covers just part of each of the first two paragraphs. Both must
    // be centred as a whole, while "third", starting at 23, is left alone.
    doc->setPlainText("first paragraph\nsecond\nthird");
    handler->setSelectionStart(2);
    handler->setSelectionEnd(18); // into the second paragraph
    handler->setAlignment(Qt::AlignHCenter);
    QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment(), Qt::AlignHCenter);
    QVERIFY(doc->findBlockByNumber(2).blockFormat().alignment() != Qt::AlignHCenter);
    // Alignment belongs to the paragraph format, so the character formats must come through
    // untouched.
    QCOMPARE(boldMap(doc).count('B'), 0);
    QCOMPARE(handler->alignment(), Qt::AlignHCenter);
}

void TestDocumentHandler::cursorSignals()
{
    doc->setPlainText("hello world");
    // Set before anything is connected, so that the same position set again below is the unchanged
    // case.
    handler->setCursorPosition(3);
    QStringList order;
    const QStringList names{"fontFamilyChanged", "alignmentChanged", "boldChanged",      "italicChanged",
                            "underlineChanged",  "fontSizeChanged",  "textColorChanged", "cursorPositionChanged"};
    using Signal = void (DocumentHandler::*)();
    const QList<Signal> signalList{&DocumentHandler::fontFamilyChanged, &DocumentHandler::alignmentChanged,
                                   &DocumentHandler::boldChanged,       &DocumentHandler::italicChanged,
                                   &DocumentHandler::underlineChanged,  &DocumentHandler::fontSizeChanged,
                                   &DocumentHandler::textColorChanged,  &DocumentHandler::cursorPositionChanged};
    // The index is captured by value because it changes with each turn of the loop; order and
    // names are captured by reference and shared by all the connections.
    for (int i = 0; i < signalList.size(); ++i)
        connect(handler, signalList.at(i), this, [&order, &names, i]() { order.append(names.at(i)); });
    SignalLog log(handler);
    // Setting the current position again must stay silent on every watched signal.
    handler->setCursorPosition(3);
    QCOMPARE(log.total(), 0);

    handler->setCursorPosition(7);
    // A real move announces each formatting property first and the position itself last, each of
    // them once.
    QCOMPARE(order, names);
    QCOMPARE(log.count("selectionStartChanged"), 0);

    handler->setSelectionStart(4);
    handler->setSelectionStart(4);
    // The second call with 4 repeats the current value and adds nothing to the count.
    QCOMPARE(log.count("selectionStartChanged"), 1);
    // The one boldChanged stems from the move to 7; changing the selection start announces no
    // formatting.
    QCOMPARE(log.count("boldChanged"), 1);
}

void TestDocumentHandler::withoutDocument()
{
    // No setDocument call follows, so each getter has to fall back to a default and each setter
    // has to return without a document to work on.
    DocumentHandler bare;
    bare.setDefaultFont("DejaVu Sans", 24); // nothing bound: harmless
    QCOMPARE(bare.alignment(), Qt::AlignLeft);
    QCOMPARE(bare.textColor(), QColor(Qt::black));
    QCOMPARE(bare.fontFamily(), QString());
    QCOMPARE(bare.fontSize(), 0);
    QVERIFY(!bare.bold() && !bare.italic() && !bare.underline());
    QCOMPARE(bare.getTextAsHtml(), QString());
    // (-1, -1) is what a default-constructed QSizeF holds, Qt's mark for an invalid size.
    QCOMPARE(bare.getDocumentSize(), QSizeF(-1, -1));
    QCOMPARE(bare.fileName(), QString("untitled.txt"));
    QCOMPARE(bare.fileType(), QString("txt"));
    bare.setBold(true);
    bare.setFontFamily("x");
    bare.setAlignment(Qt::AlignRight);
    // The setters above leave the cursor at its starting value of -1.
    QCOMPARE(bare.cursorPosition(), -1);
}

void TestDocumentHandler::sizeAndHtml()
{
    QSignalSpy contents(handler, &DocumentHandler::contentsChanged);
    doc->setPlainText("Hi");
    // At least one, because the number of announcements for a single replacement of the text is
    // not fixed here.
    QVERIFY(contents.count() >= 1);
    handler->setDefaultFont("DejaVu Sans", 24);
    QCOMPARE(doc->defaultFont().pointSize(), 24);
    QCOMPARE(doc->defaultFont().family(), QString("DejaVu Sans"));
    QVERIFY(handler->getTextAsHtml().contains("Hi"));
    // A line of 24 point text is higher than 24 units, so the size must follow the new default
    // font.
    QVERIFY(handler->getDocumentSize().height() > 24);
}

void TestDocumentHandler::loadAndSaveLocalFilesOnly()
{
    QTemporaryDir dir;
    QSignalSpy errors(handler, &DocumentHandler::error);
    QSignalSpy loaded(handler, &DocumentHandler::loaded);

    // The counts are read straight after the call, without running the event loop, so the refusal
    // has to be announced before load returns.
    handler->load(QUrl("http://127.0.0.1:1/page.html"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(loaded.count(), 0);

    const QString html = dir.filePath("page.html");
    QFile file(html);
    QVERIFY(file.open(QFile::WriteOnly));
    file.write("<html><body><p>Text<img src=\"http://127.0.0.1:1/x.png\"></p></body></html>");
    // Closed before loading so that the buffered bytes are in the file when the handler reads it.
    file.close();
    handler->load(QUrl::fromLocalFile(html));
    QCOMPARE(loaded.count(), 1);
    // The signal's first argument is the loaded html: the words must be in it and the image tag
    // must not.
    QVERIFY(loaded.first().first().toString().contains("Text"));
    QVERIFY(!loaded.first().first().toString().contains("<img"));
    QCOMPARE(handler->fileName(), QString("page.html"));
    QCOMPARE(handler->fileType(), QString("html"));

    doc->setPlainText("saved words");
    // The .txt name asks for plain text, so the file has to hold the bare words without any
    // markup.
    handler->saveAs(QUrl::fromLocalFile(dir.filePath("out.txt")));
    QFile out(dir.filePath("out.txt"));
    QVERIFY(out.open(QFile::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("saved words"));
    // The directory "missing" does not exist, so the file cannot be opened. The count of 2
    // includes the refused URL from the start of the test.
    handler->saveAs(QUrl::fromLocalFile(dir.filePath("missing/out.txt")));
    QCOMPARE(errors.count(), 2);
    QVERIFY(errors.last().first().toString().startsWith("Cannot save: "));
}

namespace {

// A document that answers no resource and notes every one its content asks for.
// Qt's own export of a document holding the typed text, as the text window hands it over.
QString htmlOfTyped(const QString& typed)
{
    // setPlainText takes markup literally and toHtml escapes it, so a typed "<b>" is exported as
    // "&lt;b&gt;" and reads back as the same characters.
    QTextDocument document;
    document.setPlainText(typed);
    return document.toHtml();
}

} // namespace

void TestDocumentHandler::resourceReferencesDropped_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    // True when the clean-up must return its input unchanged, character for character; false when
    // it has something to remove.
    QTest::addColumn<bool>("asWritten");
    QTest::addColumn<QString>("colour"); // of the first character, when the markup gave one

    // Typed words that read like the rules or tags that must go are text, and stay as written.
    QTest::newRow("words like rules") << htmlOfTyped("see url(abc) and x src=1 here @import y; end")
                                      << "see url(abc) and x src=1 here @import y; end" << true << "";
    QTest::newRow("typed tags") << htmlOfTyped("<b>not markup</b> <img src=x>") << "<b>not markup</b> <img src=x>"
                                << true << "";
    QTest::newRow("entities") << htmlOfTyped("a & b < c") << "a & b < c" << true << "";
    QTest::newRow("Cyrillic") << htmlOfTyped("Привет, мир: url(фон)") << "Привет, мир: url(фон)" << true << "";
    QTest::newRow("plain formatting") << "<p align=\"center\"><b>bold</b> <span style=\"font-size:24pt\">x</span></p>"
                                      << "bold x" << true << "";

    // The expected "ab" has no character left between the letters, so the placeholder Qt keeps for
    // an image must go along with the tag.
    QTest::newRow("remote image") << "<p>a<img src=\"http://127.0.0.1:8/x.png\" width=9>b</p>"
                                  << "ab" << false << "";
    QTest::newRow("upper-case image") << "<P>a<IMG SRC='file:///etc/x.png'></P>"
                                      << "a" << false << "";
    QTest::newRow("linked stylesheet") << "<head><link rel=\"stylesheet\" href=\"http://h/s.css\"></head><p>t</p>"
                                       << "t" << false << "";
    QTest::newRow("style import, its rules kept")
        << "<style>@import url(http://h/s.css); p { color: #ff0000 }</style><p>t</p>"
        << "t" << false << "#ff0000";
    // The resource sits in an attribute of a table here, so the cell's text must survive while its
    // table loses the reference.
    QTest::newRow("background attribute") << "<table background=\"file:///x.png\"><tr><td>c</td></tr></table>"
                                          << "c" << false << "";
    QTest::newRow("css url, colour kept") << "<p style=\"background-image:url(file:///x.png); color:#ff0000\">t</p>"
                                          << "t" << false << "#ff0000";
}

// What comes out asks Qt's rich text for nothing, holds no picture and keeps every word.
void TestDocumentHandler::resourceReferencesDropped()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QFETCH(bool, asWritten);
    QFETCH(QString, colour);
    const QString clean = RichTextSanitizer::withoutResources(html);
    if (asWritten)
        QCOMPARE(clean, html);

    // The cleaned html is judged by having Qt's parser read it, rather than by searching the
    // string: whatever resource the document requests is noted in asked, which must stay empty.
    AskingDocument document;
    document.setHtml(clean);
    QVERIFY2(document.asked.isEmpty(), qPrintable(document.asked.join(' ')));
    QVERIFY(!holdsPictures(document));
    QCOMPARE(document.toPlainText().trimmed(), plain);
    if (!colour.isEmpty()) {
        QTextCursor cursor(&document);
        // Position 1 reads the format of the first character.
        cursor.setPosition(1);
        QCOMPARE(cursor.charFormat().foreground().color().name(), colour);
    }
}

void TestDocumentHandler::pastedContent_data()
{
    // A flat list of pairs, so that a row can offer the clipboard several formats at once.
    QTest::addColumn<QStringList>("formats"); // mime type, content, mime type, content ...
    QTest::addColumn<QString>("result");      // after "hello world!" with "world" selected
    QTest::addColumn<bool>("bold");

    const QString remote = "<p><b>pasted</b><img src=\"http://127.0.0.1:9/p.png\"> text</p>";
    // With both formats present the html is expected to win, which shows in the bold column; the
    // plain text alone would lose the formatting.
    QTest::newRow("html and text") << QStringList{"text/html", remote, "text/plain", "pasted text"}
                                   << "hello pasted text!" << true;
    QTest::newRow("html alone") << QStringList{"text/html", remote} << "hello pasted text!" << true;
    QTest::newRow("stylesheet link") << QStringList{"text/html", "<link rel=stylesheet href=\"/dev/zero\" /><p>x</p>"}
                                     << "hello x!" << false;
    // Offered as text/plain alone, so the tags are words to insert literally and must not turn
    // anything bold.
    QTest::newRow("text that reads like markup")
        << QStringList{"text/plain", "<b>not markup</b>"} << "hello <b>not markup</b>!" << false;
    // Nothing to paste leaves the selected text in place.
    QTest::newRow("a picture alone") << QStringList{"image/png", "\x89PNG"} << "hello world!" << false;
}

// The handler's paste replaces the selection with the clipboard's text and formatting; nothing the
// html names reaches the document.
void TestDocumentHandler::pastedContent()
{
    QFETCH(QStringList, formats);
    QFETCH(QString, result);
    QFETCH(bool, bold);
    auto* data = new QMimeData;
    // Takes two entries at a time; the i + 1 bound keeps the second one inside the list.
    for (int i = 0; i + 1 < formats.size(); i += 2)
        data->setData(formats.at(i), formats.at(i + 1).toUtf8());
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);

    doc->setPlainText("hello world!");
    // Positions 6 to 11 cover "world" and leave the exclamation mark outside.
    handler->setSelectionStart(6);
    handler->setSelectionEnd(11);
    handler->paste();
    QCOMPARE(doc->toPlainText(), result);
    QVERIFY(!holdsPictures(*doc));
    // Qt stores an embedded object such as an image as this character, so its absence shows that
    // no empty placeholder was left behind.
    QVERIFY(!doc->toPlainText().contains(QChar::ObjectReplacementCharacter));
    QTextCursor cursor(doc);
    // Position 7 reads character 6, the first one pasted, or the "w" when nothing was.
    cursor.setPosition(7);
    QCOMPARE(cursor.charFormat().fontWeight() == QFont::Bold, bold);
}

// The image is a real, readable file, so its absence from the copy comes from the copying and not
// from a picture that could not be found. Text width and default font are set to distinct values
// because a copy has to lay out like its source.
void TestDocumentHandler::renderableCopyHoldsNoImage()
{
    QTemporaryDir dir;
    QImage red(QSize(50, 50), QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(dir.filePath("red.png")));
    QTextDocument source;
    source.setTextWidth(240);
    source.setDefaultFont(QFont("DejaVu Sans", 20));
    QTextCursor cursor(&source);
    cursor.insertText("before ");
    QTextImageFormat image;
    image.setName(QUrl::fromLocalFile(dir.filePath("red.png")).toString());
    cursor.insertImage(image);
    cursor.insertText(" after");

    const std::unique_ptr<QTextDocument> copy = RichTextSanitizer::renderableCopy(&source);
    // Two spaces remain, one from each side of the removed image.
    QCOMPARE(copy->toPlainText().trimmed(), QString("before  after"));
    QCOMPARE(copy->textWidth(), 240.0);
    QCOMPARE(copy->defaultFont().pointSize(), 20);
    QVERIFY(!copy->toHtml().contains("red.png"));
}

void TestDocumentHandler::hostileHtmlThroughEveryCleanUp_data()
{
    HostileHtml::addRows();
}

// Each road by which outside html reaches a document here: the clean-up of html, the copy made for
// rendering, the fragment a paste inserts and the handler's paste into a text area's document. What
// comes out holds no picture, asks for nothing when read again, and keeps every word.
void TestDocumentHandler::hostileHtmlThroughEveryCleanUp()
{
    QFETCH(QString, html);
    QFETCH(QStringList, words);
    html = HostileHtml::at(html, QStringLiteral("http://127.0.0.1:9"));
    // Filled by keepsWords and shown as the message when a check on the words fails.
    QString missing;

    const QString clean = RichTextSanitizer::withoutResources(html);
    AskingDocument reread;
    reread.setHtml(clean);
    QVERIFY2(reread.asked.isEmpty(), qPrintable(reread.asked.join(' ')));
    QVERIFY(!holdsPictures(reread));
    QVERIFY2(HostileHtml::keepsWords(reread.toPlainText(), words, &missing), qPrintable(missing));

    // The copy is made from a document that has already parsed the uncleaned html, so here the
    // removal works on document content and not on a string.
    AskingDocument source;
    source.setHtml(html);
    const std::unique_ptr<QTextDocument> copy = RichTextSanitizer::renderableCopy(&source);
    QVERIFY(!holdsPictures(*copy));
    QVERIFY2(HostileHtml::keepsWords(copy->toPlainText(), words, &missing), qPrintable(missing));

    QMimeData data;
    data.setHtml(html);
    const QTextDocumentFragment fragment = RichTextSanitizer::pastableFragment(&data);
    AskingDocument pasted;
    // Inserted into an empty recording document, which notes whatever the fragment itself would
    // request.
    QTextCursor(&pasted).insertFragment(fragment);
    QVERIFY(!holdsPictures(pasted));
    QVERIFY2(HostileHtml::keepsWords(pasted.toPlainText(), words, &missing), qPrintable(missing));
    QVERIFY2(pasted.asked.isEmpty(), qPrintable(pasted.asked.join(' ')));

    auto* clipboardData = new QMimeData;
    clipboardData->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(clipboardData);
    // "start " has six characters, so position 6 is its end. init supplies a fresh handler without
    // a selection, and the paste therefore adds to the text instead of replacing it.
    doc->setPlainText("start ");
    handler->setCursorPosition(6);
    handler->paste();
    QVERIFY(!holdsPictures(*doc));
    // "start" joins the expected words to prove that the paste kept the text already there.
    QVERIFY2(HostileHtml::keepsWords(doc->toPlainText(), QStringList{"start"} + words, &missing), qPrintable(missing));
    // The text area's own document does not record its requests, so its content is exported and
    // read again by one that does.
    AskingDocument written;
    written.setHtml(doc->toHtml());
    QVERIFY2(written.asked.isEmpty(), qPrintable(written.asked.join(' ')));
}

// Supplies main() with the GUI application that the TextEdit and the clipboard need. The moc
// output is included below because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDocumentHandler)
#include "tst_documenthandler.moc"
