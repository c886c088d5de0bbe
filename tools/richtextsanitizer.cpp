#include "richtextsanitizer.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>
#include <QVariant>

#include <algorithm>

namespace {

// Resource loading is the document's own hook: answering nothing keeps every reference inert, and
// the hook being called at all tells that the markup names something to load.
class ResourceFreeDocument : public QTextDocument
{
public:
    bool askedForResource = false;

protected:
    QVariant loadResource(int, const QUrl&) override
    {
        askedForResource = true;
        return QVariant();
    }
};

template <typename Format>
bool clearBackgroundImage(Format& format)
{
    if (!format.hasProperty(QTextFormat::BackgroundImageUrl))
        return false;
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    return true;
}

bool removeFrameBackgrounds(QTextFrame* frame)
{
    bool removed = false;
    QTextFrameFormat frameFormat = frame->frameFormat();
    if (clearBackgroundImage(frameFormat)) {
        frame->setFrameFormat(frameFormat);
        removed = true;
    }
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue; // a spanned cell is reached at its own corner
                QTextCharFormat cellFormat = cell.format();
                if (clearBackgroundImage(cellFormat)) {
                    cell.setFormat(cellFormat);
                    removed = true;
                }
            }
        }
    }
    for (QTextFrame* child : frame->childFrames())
        removed = removeFrameBackgrounds(child) || removed;
    return removed;
}

bool holdsResources(const QTextDocument* document)
{
    const QVector<QTextFormat> formats = document->allFormats();
    return std::any_of(formats.begin(), formats.end(), [](const QTextFormat& format) {
        return format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl);
    });
}

} // namespace

bool RichTextSanitizer::removeResources(QTextDocument* document)
{
    bool removed = removeFrameBackgrounds(document->rootFrame());

    // Pictures are characters of their own: collected first, removed from the end backwards so the
    // positions still to come stay valid.
    QVector<QPair<int, int>> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (clearBackgroundImage(blockFormat)) {
            QTextCursor(block).setBlockFormat(blockFormat);
            removed = true;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat charFormat = fragment.charFormat();
            if (charFormat.isImageFormat()) {
                pictures.append({fragment.position(), fragment.length()});
            } else if (clearBackgroundImage(charFormat)) {
                QTextCursor cursor(document);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(charFormat);
                removed = true;
            }
        }
    }
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
        QTextCursor cursor(document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        removed = true;
    }
    return removed;
}

QString RichTextSanitizer::withoutResources(const QString& html)
{
    ResourceFreeDocument document;
    document.setHtml(html);
    const bool asked = document.askedForResource;
    const bool removed = removeResources(&document);
    if (!asked && !removed)
        return html;

    const QString written = document.toHtml();
    // Qt writes back only what its document holds; should the writing still name something to
    // load, the text alone is given.
    ResourceFreeDocument check;
    check.setHtml(written);
    if (check.askedForResource || holdsResources(&check))
        return Qt::convertFromPlainText(document.toPlainText(), Qt::WhiteSpacePre);
    return written;
}

std::unique_ptr<QTextDocument> RichTextSanitizer::renderableCopy(const QTextDocument* document)
{
    std::unique_ptr<ResourceFreeDocument> copy(new ResourceFreeDocument);
    copy->setDefaultFont(document->defaultFont());
    copy->setDefaultTextOption(document->defaultTextOption());
    copy->setDocumentMargin(document->documentMargin());
    copy->setIndentWidth(document->indentWidth());
    copy->setTextWidth(document->textWidth());
    copy->setHtml(document->toHtml());
    removeResources(copy.get());
    return copy;
}

QTextDocumentFragment RichTextSanitizer::pastableFragment(const QMimeData* data)
{
    if (!data)
        return QTextDocumentFragment();
    if (data->hasHtml()) {
        ResourceFreeDocument document;
        document.setHtml(data->html());
        removeResources(&document);
        return QTextDocumentFragment(&document);
    }
    if (data->hasText())
        return QTextDocumentFragment::fromPlainText(data->text());
    return QTextDocumentFragment();
}
