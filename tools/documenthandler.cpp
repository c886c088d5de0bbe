/*
 * Reads and changes the formatting of a bound text document on behalf of QML properties, and moves
 * its content between files, the clipboard and the text area. No format is stored here: each
 * getter and setter builds a fresh cursor from the stored cursor and selection positions and asks
 * the document itself. Setters change the document through that cursor and then emit their change
 * signal so that bindings read the value again. Loading hands the text out through a signal
 * instead of writing it into the document, while saving reads the document directly. Without a
 * document the cursor is null, so getters fall back to fixed values and edits do nothing.
 */
#include "documenthandler.h"

#include "richtextsanitizer.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCodec>
#include <QTextDocument>

namespace {

// Selects the word the cursor stands in or touches. Qt's word selection reaches for the previous
// word from inside a run of spaces; there the cursor touches no word and nothing is selected.
bool selectWordUnderCursor(QTextCursor& cursor)
{
    // Selecting moves the cursor, so the position is kept for the range test and for restoring it.
    // With "one  two" and the cursor at 4, between the two spaces, a selection of "one" spans 0 to
    // 3; 4 lies past its end, so it is dropped. At 3 the cursor touches the word and the selection
    // stands.
    const int position = cursor.position();
    cursor.select(QTextCursor::WordUnderCursor);
    if (!cursor.hasSelection() || position < cursor.selectionStart() || position > cursor.selectionEnd() ||
        cursor.selectedText().trimmed().isEmpty()) {
        cursor.setPosition(position);
        return false;
    }
    return true;
}

} // namespace

DocumentHandler::DocumentHandler(QObject* parent) : QObject(parent) {}

// The old document is disconnected before the new one is bound, otherwise its edits would still be
// reported as contentsChanged. The pointer is guarded and reads as null once the document is
// destroyed, hence the checks before each use.
void DocumentHandler::setDocument(QQuickTextDocument* document)
{
    if (document == m_document)
        return;
    if (m_document && m_document->textDocument())
        disconnect(m_document->textDocument(), &QTextDocument::contentsChanged, this,
                   &DocumentHandler::contentsChanged);
    m_document = document;
    if (document && document->textDocument())
        connect(document->textDocument(), &QTextDocument::contentsChanged, this, &DocumentHandler::contentsChanged);
    emit documentChanged();
}

void DocumentHandler::setCursorPosition(int position)
{
    if (position == m_cursorPosition)
        return;
    m_cursorPosition = position;
    // The format properties depend on the position, so they are announced again with every real
    // move.
    reset();
    emit cursorPositionChanged();
}

void DocumentHandler::setSelectionStart(int position)
{
    if (position == m_selectionStart)
        return;
    m_selectionStart = position;
    emit selectionStartChanged();
}

void DocumentHandler::setSelectionEnd(int position)
{
    if (position == m_selectionEnd)
        return;
    m_selectionEnd = position;
    emit selectionEndChanged();
}

QTextDocument* DocumentHandler::textDocument() const
{
    return m_document ? m_document->textDocument() : nullptr;
}

// Differing selection ends give a cursor anchored at the start with its position at the end; equal
// ends give a plain cursor at the cursor position. The character count includes the final
// paragraph separator, so "abc" counts 4 and the last valid position is 3. The initial cursor
// position of -1 is raised to 0.
QTextCursor DocumentHandler::textCursor() const
{
    QTextDocument* doc = textDocument();
    if (!doc)
        return QTextCursor();
    // Positions come from QML and may be stale after an edit: keep them inside the text.
    const int last = qMax(0, doc->characterCount() - 1);
    QTextCursor cursor(doc);
    if (m_selectionStart != m_selectionEnd) {
        cursor.setPosition(qBound(0, m_selectionStart, last));
        cursor.setPosition(qBound(0, m_selectionEnd, last), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(qBound(0, m_cursorPosition, last));
    }
    return cursor;
}

void DocumentHandler::reset()
{
    emit fontFamilyChanged();
    emit alignmentChanged();
    emit boldChanged();
    emit italicChanged();
    emit underlineChanged();
    emit fontSizeChanged();
    emit textColorChanged();
}

// Merging touches only the properties set in the given format, so making a selection bold keeps
// its colours and sizes. With neither a selection nor a word at the cursor, the document stays
// unchanged.
void DocumentHandler::mergeFormatOnWordOrSelection(const QTextCharFormat& format)
{
    QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return;
    if (!cursor.hasSelection() && !selectWordUnderCursor(cursor))
        return;
    cursor.mergeCharFormat(format);
}

QTextCharFormat DocumentHandler::cursorFormat() const
{
    const QTextCursor cursor = textCursor();
    // An empty format reads not bold (weight 50), not italic, not underlined.
    return cursor.isNull() ? QTextCharFormat() : cursor.charFormat();
}

QColor DocumentHandler::textColor() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return QColor(Qt::black);
    return cursor.charFormat().foreground().color();
}

void DocumentHandler::setTextColor(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    mergeFormatOnWordOrSelection(format);
    emit textColorChanged();
}

QString DocumentHandler::fontFamily() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return QString();
    return cursor.charFormat().font().family();
}

void DocumentHandler::setFontFamily(const QString& family)
{
    QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return;
    if (!cursor.hasSelection() && !selectWordUnderCursor(cursor))
        return;
    // The format found at the cursor, with only its family replaced, becomes the whole selection's.
    QTextCharFormat format = cursor.charFormat();
    // A merge can add or overwrite properties but not remove them, which is why this setter
    // replaces the format instead of using the shared merge helper. A family list left behind
    // could take precedence over the new name.
    format.clearProperty(QTextFormat::FontFamilies);
    format.clearProperty(QTextFormat::FontFamily);
    format.setFontFamily(family);
    cursor.setCharFormat(format);
    emit fontFamilyChanged();
}

Qt::Alignment DocumentHandler::alignment() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return Qt::AlignLeft;
    return cursor.blockFormat().alignment();
}

// Alignment belongs to whole paragraphs, so no word has to be selected: a plain cursor changes the
// block it stands in, and a selection changes every block it touches.
void DocumentHandler::setAlignment(Qt::Alignment alignment)
{
    QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return;
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
    emit alignmentChanged();
}

bool DocumentHandler::bold() const
{
    // Only the exact bold weight counts; a demi-bold or black weight reads as not bold.
    return cursorFormat().fontWeight() == QFont::Bold;
}

void DocumentHandler::setBold(bool bold)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    mergeFormatOnWordOrSelection(format);
    emit boldChanged();
}

bool DocumentHandler::italic() const
{
    return cursorFormat().fontItalic();
}

void DocumentHandler::setItalic(bool italic)
{
    QTextCharFormat format;
    format.setFontItalic(italic);
    mergeFormatOnWordOrSelection(format);
    emit italicChanged();
}

bool DocumentHandler::underline() const
{
    return cursorFormat().fontUnderline();
}

void DocumentHandler::setUnderline(bool underline)
{
    QTextCharFormat format;
    format.setFontUnderline(underline);
    mergeFormatOnWordOrSelection(format);
    emit underlineChanged();
}

int DocumentHandler::fontSize() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return 0;
    return cursor.charFormat().font().pointSize();
}

void DocumentHandler::setFontSize(int size)
{
    if (size <= 0 || textCursor().isNull())
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    mergeFormatOnWordOrSelection(format);
    emit fontSizeChanged();
}

// A local "/tmp/a.html" gives "a.html", and "qrc:/docs/b.txt" becomes the resource path
// ":/docs/b.txt" and gives "b.txt". Any other scheme, or no url yet, gives the untitled name, so
// the file type is then "txt".
QString DocumentHandler::fileName() const
{
    const QString path = m_fileUrl.isLocalFile()                      ? m_fileUrl.toLocalFile()
                         : m_fileUrl.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_fileUrl.path()
                                                                      : QString();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("untitled.txt") : name;
}

QString DocumentHandler::fileType() const
{
    return QFileInfo(fileName()).suffix();
}

void DocumentHandler::setDefaultFont(QString family, int size)
{
    QTextDocument* doc = textDocument();
    if (!doc)
        return;
    QFont font = doc->defaultFont();
    font.setPointSize(size);
    font.setFamily(family);
    doc->setDefaultFont(font);
    // A new default font moves no cursor, so the format properties have to be announced from here.
    reset();
}

QString DocumentHandler::getTextAsHtml()
{
    QTextDocument* doc = textDocument();
    return doc ? doc->toHtml() : QString();
}

QSizeF DocumentHandler::getDocumentSize()
{
    QTextDocument* doc = textDocument();
    // The negative size is an invalid QSizeF, which tells a missing document from an empty one.
    return doc ? doc->size() : QSizeF(-1, -1);
}

void DocumentHandler::paste()
{
    QTextCursor cursor = textCursor();
    if (cursor.isNull())
        return;
    const QTextDocumentFragment fragment =
        RichTextSanitizer::pastableFragment(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
    // An empty fragment is not inserted, because inserting replaces the selection and would delete
    // the selected text.
    if (!fragment.isEmpty())
        cursor.insertFragment(fragment);
}

// A url equal to the current one, whether set by a load or a save, is not read again. A failed
// load leaves the current url as it was, so the same file can be tried again.
void DocumentHandler::load(const QUrl& fileUrl)
{
    if (fileUrl == m_fileUrl)
        return;
    if (!fileUrl.isLocalFile()) {
        emit error(QStringLiteral("Cannot load: not a local file"));
        return;
    }
    QFile file(fileUrl.toLocalFile());
    if (!file.open(QFile::ReadOnly)) {
        emit error(QStringLiteral("Cannot load: ") + file.errorString());
        return;
    }
    const QByteArray data = file.readAll();
    if (QTextDocument* doc = textDocument()) {
        doc->setModified(false);
        // The encoding comes from a byte order mark or the charset the html declares, with UTF-8
        // as the fallback. The loaded signal goes out before the url is updated, so a directly
        // connected receiver still sees the previous file url.
        QTextCodec* codec = QTextCodec::codecForHtml(data, QTextCodec::codecForName("UTF-8"));
        // What the text area is given must not fetch anything the file names.
        emit loaded(RichTextSanitizer::withoutResources(codec->toUnicode(data)));
    }
    m_fileUrl = fileUrl;
    emit fileUrlChanged();
}

void DocumentHandler::saveAs(const QUrl& fileUrl)
{
    QTextDocument* doc = textDocument();
    if (!doc)
        return;
    if (!fileUrl.isLocalFile()) {
        emit error(QStringLiteral("Cannot save: not a local file"));
        return;
    }
    const QString path = fileUrl.toLocalFile();
    const bool isHtml = QFileInfo(path).suffix().contains(QLatin1String("htm"));
    QFile file(path);
    // NotOpen is zero and adds no flag, so html is written byte for byte, while plain text gets
    // the platform's line endings.
    if (!file.open(QFile::WriteOnly | QFile::Truncate | (isHtml ? QFile::NotOpen : QFile::Text))) {
        emit error(QStringLiteral("Cannot save: ") + file.errorString());
        return;
    }
    const QByteArray bytes = (isHtml ? doc->toHtml() : doc->toPlainText()).toUtf8();
    // A short write counts as a failure and returns early, leaving the modified flag and the file
    // url untouched.
    if (file.write(bytes) != bytes.size()) {
        emit error(QStringLiteral("Cannot save: ") + file.errorString());
        return;
    }
    file.close();
    doc->setModified(false);
    if (fileUrl == m_fileUrl)
        return;
    m_fileUrl = fileUrl;
    emit fileUrlChanged();
}
