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

// Everything a document holds that would load a resource, found by walking it without changing
// anything: a change made while its fragments or blocks are walked can merge or split the very
// fragment the walk stands on, and the walk then reads freed memory.
struct ResourcePlan
{
    struct FrameChange
    {
        QTextFrame* frame;
        QTextFrameFormat format;
    };
    struct CellChange
    {
        QTextTable* table;
        int row;
        int column;
        QTextCharFormat format;
    };
    struct BlockChange
    {
        int position;
        QTextBlockFormat format;
    };
    struct CharChange
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    struct Span
    {
        int start;
        int end;
    };

    QVector<FrameChange> frames;
    QVector<CellChange> cells;
    QVector<BlockChange> blocks;
    QVector<CharChange> characters;
    QVector<Span> pictures; // in document order

    bool isEmpty() const
    {
        return frames.isEmpty() && cells.isEmpty() && blocks.isEmpty() && characters.isEmpty() && pictures.isEmpty();
    }
};

void planFrame(QTextFrame* frame, ResourcePlan& plan)
{
    QTextFrameFormat frameFormat = frame->frameFormat();
    if (clearBackgroundImage(frameFormat))
        plan.frames.append({frame, frameFormat});
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue; // a spanned cell is reached at its own corner
                QTextCharFormat cellFormat = cell.format();
                if (clearBackgroundImage(cellFormat))
                    plan.cells.append({table, row, column, cellFormat});
            }
        }
    }
    const QList<QTextFrame*> children = frame->childFrames();
    for (QTextFrame* child : children)
        planFrame(child, plan);
}

ResourcePlan planRemoval(const QTextDocument* document)
{
    ResourcePlan plan;
    planFrame(document->rootFrame(), plan);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (clearBackgroundImage(blockFormat))
            plan.blocks.append({block.position(), blockFormat});
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            QTextCharFormat charFormat = fragment.charFormat();
            if (charFormat.isImageFormat()) {
                if (!plan.pictures.isEmpty() && plan.pictures.last().end == start)
                    plan.pictures.last().end = end;
                else
                    plan.pictures.append({start, end});
            } else if (clearBackgroundImage(charFormat)) {
                plan.characters.append({start, end, charFormat});
            }
        }
    }
    return plan;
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
    const ResourcePlan plan = planRemoval(document);
    if (plan.isEmpty())
        return false;

    // Formats first: they move no character, so every collected position still holds.
    for (const ResourcePlan::FrameChange& change : plan.frames)
        change.frame->setFrameFormat(change.format);
    for (const ResourcePlan::CellChange& change : plan.cells)
        change.table->cellAt(change.row, change.column).setFormat(change.format);
    for (const ResourcePlan::BlockChange& change : plan.blocks)
        QTextCursor(document->findBlock(change.position)).setBlockFormat(change.format);
    for (const ResourcePlan::CharChange& change : plan.characters) {
        QTextCursor cursor(document);
        cursor.setPosition(change.start);
        cursor.setPosition(change.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    // Pictures are characters of their own (the object replacement character): removed from the end
    // backwards, so the positions still to come stay valid and no such character is left behind.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto it = plan.pictures.crbegin(); it != plan.pictures.crend(); ++it) {
        cursor.setPosition(it->start);
        cursor.setPosition(it->end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return true;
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

QString RichTextSanitizer::plainText(const QString& html)
{
    ResourceFreeDocument document;
    document.setHtml(html);
    return document.toPlainText();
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
