// The formatting bridge between a rich-text TextEdit and the text window's controls.

#include "documenthandler.h"
#include "richtextsanitizer.h"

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

namespace {

// Records the names of the handler's signals in the order they come.
class SignalLog : public QObject
{
public:
    explicit SignalLog(DocumentHandler* handler)
    {
        const QStringList names{"fontFamilyChanged", "alignmentChanged", "boldChanged", "italicChanged",
                                "underlineChanged", "fontSizeChanged", "textColorChanged", "cursorPositionChanged",
                                "selectionStartChanged", "selectionEndChanged"};
        for (const QString& name : names) {
            const QByteArray signature = "2" + name.toLatin1() + "()";
            auto* spy = new QSignalSpy(handler, signature.constData());
            spies.append(qMakePair(name, spy));
        }
    }
    ~SignalLog() override { qDeleteAll(spiesOnly()); }
    int total() const
    {
        int n = 0;
        for (const auto& pair : spies)
            n += pair.second->count();
        return n;
    }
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
    for (int i = 1; i < doc->characterCount(); ++i) {
        cursor.setPosition(i);
        map += cursor.charFormat().fontWeight() == QFont::Bold ? QLatin1Char('B') : QLatin1Char('.');
    }
    return map;
}

} // namespace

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
    void renderableCopyHoldsNoImage();

private:
    QQmlEngine engine;
    QQuickItem* edit = nullptr;
    QTextDocument* doc = nullptr;
    DocumentHandler* handler = nullptr;
};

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

void TestDocumentHandler::cleanup()
{
    delete handler;
    delete edit;
}

void TestDocumentHandler::characterFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("bold");

    QTest::newRow("inside a word") << "hello world" << 2 << 0 << 0 << "BBBBB......";
    QTest::newRow("between two spaces") << "a  b" << 2 << 0 << 0 << "....";
    QTest::newRow("a selection") << "hello world" << 0 << 3 << 8 << "...BBBBB...";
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
    QSignalSpy boldSpy(handler, &DocumentHandler::boldChanged);
    handler->setBold(true);
    QCOMPARE(boldMap(doc), bold);
    QCOMPARE(boldSpy.count(), 1);

    // The others merge into the same text, keeping the bold.
    handler->setItalic(true);
    handler->setUnderline(true);
    handler->setTextColor(QColor(10, 20, 30));
    handler->setFontSize(31);
    QCOMPARE(boldMap(doc), bold);
    const int marked = bold.indexOf(QLatin1Char('B'));
    if (marked >= 0) {
        QTextCursor probe(doc);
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

void TestDocumentHandler::familyTakesTheFormatAtTheSelectionEnd()
{
    doc->setHtml("plain <b>BOLD</b>");
    handler->setSelectionStart(0);
    handler->setSelectionEnd(10);
    QCOMPARE(boldMap(doc), QString("......BBBB"));
    handler->setFontFamily("DejaVu Serif");
    QCOMPARE(boldMap(doc), QString("BBBBBBBBBB"));
    QTextCursor probe(doc);
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontFamily(), QString("DejaVu Serif"));
    QCOMPARE(handler->fontFamily(), QString("DejaVu Serif"));
}

void TestDocumentHandler::alignmentCoversWholeParagraphs()
{
    doc->setPlainText("first paragraph\nsecond\nthird");
    handler->setSelectionStart(2);
    handler->setSelectionEnd(18); // into the second paragraph
    handler->setAlignment(Qt::AlignHCenter);
    QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment(), Qt::AlignHCenter);
    QVERIFY(doc->findBlockByNumber(2).blockFormat().alignment() != Qt::AlignHCenter);
    QCOMPARE(boldMap(doc).count('B'), 0);
    QCOMPARE(handler->alignment(), Qt::AlignHCenter);
}

void TestDocumentHandler::cursorSignals()
{
    doc->setPlainText("hello world");
    handler->setCursorPosition(3);
    QStringList order;
    const QStringList names{"fontFamilyChanged", "alignmentChanged", "boldChanged", "italicChanged",
                            "underlineChanged", "fontSizeChanged", "textColorChanged", "cursorPositionChanged"};
    using Signal = void (DocumentHandler::*)();
    const QList<Signal> signalList{&DocumentHandler::fontFamilyChanged, &DocumentHandler::alignmentChanged,
                                   &DocumentHandler::boldChanged,       &DocumentHandler::italicChanged,
                                   &DocumentHandler::underlineChanged,  &DocumentHandler::fontSizeChanged,
                                   &DocumentHandler::textColorChanged,  &DocumentHandler::cursorPositionChanged};
    for (int i = 0; i < signalList.size(); ++i)
        connect(handler, signalList.at(i), this, [&order, &names, i]() { order.append(names.at(i)); });
    SignalLog log(handler);
    handler->setCursorPosition(3);
    QCOMPARE(log.total(), 0);

    handler->setCursorPosition(7);
    QCOMPARE(order, names);
    QCOMPARE(log.count("selectionStartChanged"), 0);

    handler->setSelectionStart(4);
    handler->setSelectionStart(4);
    QCOMPARE(log.count("selectionStartChanged"), 1);
    QCOMPARE(log.count("boldChanged"), 1);
}

void TestDocumentHandler::withoutDocument()
{
    DocumentHandler bare;
    bare.setDefaultFont("DejaVu Sans", 24); // nothing bound: harmless
    QCOMPARE(bare.alignment(), Qt::AlignLeft);
    QCOMPARE(bare.textColor(), QColor(Qt::black));
    QCOMPARE(bare.fontFamily(), QString());
    QCOMPARE(bare.fontSize(), 0);
    QVERIFY(!bare.bold() && !bare.italic() && !bare.underline());
    QCOMPARE(bare.getTextAsHtml(), QString());
    QCOMPARE(bare.getDocumentSize(), QSizeF(-1, -1));
    QCOMPARE(bare.fileName(), QString("untitled.txt"));
    QCOMPARE(bare.fileType(), QString("txt"));
    bare.setBold(true);
    bare.setFontFamily("x");
    bare.setAlignment(Qt::AlignRight);
    QCOMPARE(bare.cursorPosition(), -1);
}

void TestDocumentHandler::sizeAndHtml()
{
    QSignalSpy contents(handler, &DocumentHandler::contentsChanged);
    doc->setPlainText("Hi");
    QVERIFY(contents.count() >= 1);
    handler->setDefaultFont("DejaVu Sans", 24);
    QCOMPARE(doc->defaultFont().pointSize(), 24);
    QCOMPARE(doc->defaultFont().family(), QString("DejaVu Sans"));
    QVERIFY(handler->getTextAsHtml().contains("Hi"));
    QVERIFY(handler->getDocumentSize().height() > 24);
}

void TestDocumentHandler::loadAndSaveLocalFilesOnly()
{
    QTemporaryDir dir;
    QSignalSpy errors(handler, &DocumentHandler::error);
    QSignalSpy loaded(handler, &DocumentHandler::loaded);

    handler->load(QUrl("http://127.0.0.1:1/page.html"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(loaded.count(), 0);

    const QString html = dir.filePath("page.html");
    QFile file(html);
    QVERIFY(file.open(QFile::WriteOnly));
    file.write("<html><body><p>Text<img src=\"http://127.0.0.1:1/x.png\"></p></body></html>");
    file.close();
    handler->load(QUrl::fromLocalFile(html));
    QCOMPARE(loaded.count(), 1);
    QVERIFY(loaded.first().first().toString().contains("Text"));
    QVERIFY(!loaded.first().first().toString().contains("<img"));
    QCOMPARE(handler->fileName(), QString("page.html"));
    QCOMPARE(handler->fileType(), QString("html"));

    doc->setPlainText("saved words");
    handler->saveAs(QUrl::fromLocalFile(dir.filePath("out.txt")));
    QFile out(dir.filePath("out.txt"));
    QVERIFY(out.open(QFile::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("saved words"));
    handler->saveAs(QUrl::fromLocalFile(dir.filePath("missing/out.txt")));
    QCOMPARE(errors.count(), 2);
    QVERIFY(errors.last().first().toString().startsWith("Cannot save: "));
}

void TestDocumentHandler::resourceReferencesDropped_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("image") << "<p>a<img src=\"http://127.0.0.1:8/x.png\" width=9>b</p>"
                           << QStringList{"<img", "127.0.0.1"} << QStringList{"<p>a", "b</p>"};
    QTest::newRow("upper-case image") << "<P>a<IMG SRC='file:///etc/x.png'></P>" << QStringList{"IMG", "/etc/x.png"}
                                      << QStringList{"<P>a"};
    QTest::newRow("linked stylesheet") << "<link rel=\"stylesheet\" href=\"http://h/s.css\"><p>t</p>"
                                       << QStringList{"s.css"} << QStringList{"<p>t</p>"};
    QTest::newRow("style import") << "<style>@import url(http://h/s.css); p { color: red }</style>"
                                  << QStringList{"s.css", "@import"} << QStringList{"color: red"};
    QTest::newRow("background attribute") << "<table background=\"file:///x.png\"><tr><td>c</td></tr></table>"
                                          << QStringList{"x.png", "background"} << QStringList{"<td>c</td>"};
    QTest::newRow("css url") << "<p style=\"background-image:url(file:///x.png); color:#ff0000\">t</p>"
                             << QStringList{"x.png", "url("} << QStringList{"color:#ff0000", ">t</p>"};
    QTest::newRow("plain formatting") << "<p align=\"center\"><b>bold</b> <span style=\"font-size:24pt\">x</span></p>"
                                      << QStringList()
                                      << QStringList{"<p align=\"center\"><b>bold</b> <span style=\"font-size:24pt\">x</span></p>"};
}

void TestDocumentHandler::resourceReferencesDropped()
{
    QFETCH(QString, html);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    const QString clean = RichTextSanitizer::withoutResources(html);
    for (const QString& text : gone)
        QVERIFY2(!clean.contains(text, Qt::CaseInsensitive), qPrintable(clean));
    for (const QString& text : kept)
        QVERIFY2(clean.contains(text), qPrintable(clean));
}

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
    QCOMPARE(copy->toPlainText().trimmed(), QString("before  after"));
    QCOMPARE(copy->textWidth(), 240.0);
    QCOMPARE(copy->defaultFont().pointSize(), 20);
    QVERIFY(!copy->toHtml().contains("red.png"));
}

QTEST_MAIN(TestDocumentHandler)
#include "tst_documenthandler.moc"
