#pragma once

// Rich text from outside that names pictures to load in every place Qt's rich text looks for one,
// as one table for every road by which such text comes in: the clean-up itself, a paste, the entry
// boxes and an opened book. Each row holds its markup and the words that must come through.
//
// "{base}" in the markup stands for an address under which nothing may ever be asked for: the
// tests put a loopback server there that counts the connections it gets.

#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QtTest>

namespace HostileHtml {

// The markup with "{base}" replaced by the given address (no slash at its end).
inline QString at(const QString& html, const QString& base)
{
    return QString(html).replace(QLatin1String("{base}"), base);
}

// Adds the columns "html" (QString, with "{base}") and "words" (QStringList) and one row per case.
inline void addRows()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("words");

    // As found by the review that crashed the program: a background picture in a span, and one in a
    // bold run inside a table cell, both naming a relative picture.
    QTest::newRow("span background, as found")
        << "<p>crash a <span style=\"background-image:url(x)\">sp</span> b</p>" << QStringList{"crash", "a", "sp", "b"};
    QTest::newRow("bold background in a cell, as found")
        << "<table><tr><td>a <b style=\"background-image:url(x)\">b <i>c</i></b> d</td></tr></table>"
        << QStringList{"a", "b", "c", "d"};
    QTest::newRow("relative picture between words") << "a <img src=\"z.png\"> f" << QStringList{"a", "f"};

    QTest::newRow("span background, remote")
        << "<p>crash a <span style=\"background-image:url({base}/s.png)\">sp</span> b</p>"
        << QStringList{"crash", "a", "sp", "b"};
    QTest::newRow("picture in a span")
        << "<p>one <span style=\"color:#ff0000\"><img src=\"{base}/a.png\" width=\"30\" height=\"30\"></span> two</p>"
        << QStringList{"one", "two"};
    QTest::newRow("pictures in bold, italic and a link")
        << "<p><b>bold <img src=\"{base}/b.png\"> word</b> <i>it<img src=\"{base}/i.png\">alic</i> "
           "<a href=\"http://example.org/\"><img src=\"{base}/l.png\">link</a></p>"
        << QStringList{"bold", "word", "italic", "link"};
    QTest::newRow("adjacent backgrounds on bold, italic and a link")
        << "<p><b style=\"background-image:url({base}/b.png)\">strong</b>"
           "<i style=\"background-image:url({base}/i.png)\">slant</i>"
           "<a href=\"http://example.org/\" style=\"background-image:url({base}/a.png)\">anchor</a></p>"
        << QStringList{"strongslantanchor"};
    QTest::newRow("list items")
        << "<ul><li style=\"background-image:url({base}/li.png)\">first <img src=\"{base}/1.png\"></li>"
           "<li><span style=\"background-image:url({base}/s.png)\">second</span> <b "
           "style=\"background-image:url({base}/b.png)\">third</b></li></ul>"
        << QStringList{"first", "second", "third"};
    QTest::newRow("table cells")
        << "<table background=\"{base}/t.png\"><tr><td style=\"background-image:url({base}/c.png)\">cell <img "
           "src=\"{base}/c1.png\"></td><td background=\"{base}/d.png\"><b "
           "style=\"background-image:url({base}/d2.png)\">data</b></td></tr>"
           "<tr><td colspan=\"2\"><i style=\"background-image:url({base}/w.png)\">wide</i><img "
           "src=\"{base}/w.png\"></td></tr></table>"
        << QStringList{"cell", "data", "wide"};
    QTest::newRow("nested spans")
        << "<p><span style=\"background-image:url({base}/o.png)\">outer <span "
           "style=\"background-image:url({base}/i.png)\">inner <b style=\"background-image:url({base}/b.png)\">deep "
           "<img src=\"{base}/d.png\"></b></span> tail</span></p>"
        << QStringList{"outer", "inner", "deep", "tail"};
    QTest::newRow("first and last in the block")
        << "<p><img src=\"{base}/f.png\"><span style=\"background-image:url({base}/s.png)\">edge</span> middle "
           "<span style=\"background-image:url({base}/e.png)\">end</span><img src=\"{base}/l.png\"></p>"
        << QStringList{"edge", "middle", "end"};
    QTest::newRow("empty spans")
        << "<p>before<span style=\"background-image:url({base}/e1.png)\"></span><img src=\"{base}/e.png\" "
           "width=\"0\" height=\"0\"><span style=\"background-image:url({base}/e2.png)\"></span>after</p>"
        << QStringList{"beforeafter"};
    QTest::newRow("adjacent pictures")
        << "<p>x<img src=\"{base}/1.png\"><img src=\"{base}/2.png\"><img src=\"{base}/3.png\">y</p>"
        << QStringList{"xy"};
    QTest::newRow("paragraph and page backgrounds")
        << "<body background=\"{base}/body.png\"><p style=\"background-image:url({base}/p.png)\">para</p>"
           "<p>plain <span style=\"background-image:url({base}/к.png)\">Привет</span></p></body>"
        << QStringList{"para", "plain", "Привет"};

    // Many per block over many blocks: a walk that loses its place after a change shows here.
    QString many;
    QStringList manyWords;
    for (int block = 0; block < 12; ++block) {
        many += QLatin1String("<p>");
        for (int i = 0; i < 6; ++i) {
            const QString word = QStringLiteral("w%1x%2").arg(block).arg(i);
            manyWords << word;
            if (i % 3 == 0)
                many += QStringLiteral("<span style=\"background-image:url({base}/%1.png)\">%1</span> ").arg(word);
            else if (i % 3 == 1)
                many += QStringLiteral("<b>%1</b><img src=\"{base}/%1.png\"> ").arg(word);
            else
                many += QStringLiteral("<i style=\"background-image:url({base}/%1i.png)\">%1 <img "
                                       "src=\"{base}/%1.png\"></i> ")
                            .arg(word);
        }
        many += QLatin1String("</p>");
    }
    QTest::newRow("several per block, many blocks") << many << manyWords;
}

// Each word among the words of the text, whole; the text holds no object character (the mark a
// picture leaves in Qt's plain text).
inline bool keepsWords(const QString& plain, const QStringList& words, QString* missing)
{
    const QStringList found = QString(plain)
                                  .replace(QChar::ParagraphSeparator, QLatin1Char(' '))
                                  .replace(QChar::LineSeparator, QLatin1Char(' '))
                                  .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (!found.contains(word)) {
            *missing = QStringLiteral("\"%1\" not among %2").arg(word, found.join(QLatin1Char('|')));
            return false;
        }
    }
    if (plain.contains(QChar::ObjectReplacementCharacter)) {
        *missing = QStringLiteral("an object character is left in \"%1\"").arg(plain);
        return false;
    }
    return true;
}

// A document that records what its markup asks it to load and answers nothing.
class AskingDocument : public QTextDocument
{
public:
    QStringList asked;

protected:
    QVariant loadResource(int, const QUrl& name) override
    {
        asked << name.toString();
        return QVariant();
    }
};

// True when the text of the document uses a picture or a background picture anywhere: its frames,
// table cells, blocks and characters (formats no longer used by any text do not count).
inline bool framesHoldPictures(QTextFrame* frame)
{
    if (frame->frameFormat().hasProperty(QTextFormat::BackgroundImageUrl))
        return true;
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                if (table->cellAt(row, column).format().hasProperty(QTextFormat::BackgroundImageUrl))
                    return true;
            }
        }
    }
    const QList<QTextFrame*> children = frame->childFrames();
    for (QTextFrame* child : children) {
        if (framesHoldPictures(child))
            return true;
    }
    return false;
}

inline bool holdsPictures(const QTextDocument& document)
{
    if (framesHoldPictures(document.rootFrame()))
        return true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl))
            return true;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl))
                return true;
        }
    }
    return false;
}

} // namespace HostileHtml
