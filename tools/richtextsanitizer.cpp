#include "richtextsanitizer.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>
#include <QVariant>

namespace {

// Resource loading is the document's own hook: answering nothing keeps every reference inert.
class ResourceFreeDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

QString removeAll(QString text, const QString& pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    return text.remove(expression);
}

} // namespace

QString RichTextSanitizer::withoutResources(const QString& html)
{
    QString text = html;
    text = removeAll(text, QStringLiteral("<\\s*(img|link|image|object|embed|iframe)\\b[^>]*>"));
    text = removeAll(text, QStringLiteral("@import[^;]*;?"));
    text = removeAll(text, QStringLiteral("\\s(background|src)\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"));
    text = removeAll(text, QStringLiteral("[a-z-]*\\s*:\\s*url\\s*\\([^)]*\\)\\s*;?"));
    text = removeAll(text, QStringLiteral("url\\s*\\([^)]*\\)"));
    return text;
}

std::unique_ptr<QTextDocument> RichTextSanitizer::renderableCopy(const QTextDocument* document)
{
    std::unique_ptr<QTextDocument> copy(new ResourceFreeDocument);
    copy->setDefaultFont(document->defaultFont());
    copy->setDefaultTextOption(document->defaultTextOption());
    copy->setDocumentMargin(document->documentMargin());
    copy->setIndentWidth(document->indentWidth());
    copy->setTextWidth(document->textWidth());
    copy->setHtml(withoutResources(document->toHtml()));

    return copy;
}
