#pragma once

#include <QString>
#include <QTextDocumentFragment>

#include <memory>

class QMimeData;
class QTextDocument;

// Rich text from outside (a pasted clipboard, a project file) must never make the program fetch
// or read anything: Qt's rich text loads what an <img>, a <link> stylesheet, a style import, a
// background attribute or a CSS url() names, from local files and, in a QML TextEdit, from the
// network. Everything here works on the document Qt's own parser makes of the markup, so the words
// of the text are never touched, whatever they say.
class RichTextSanitizer
{
public:
    // The html as written when Qt's rich text finds nothing in it to load; otherwise the same text
    // and formatting written anew, without its pictures, background pictures, stylesheets or imports.
    static QString withoutResources(const QString& html);

    // The words of the html as Qt's plain text gives them, read without loading anything it names.
    static QString plainText(const QString& html);

    // Takes every picture and background picture out of the document; true when there was any.
    static bool removeResources(QTextDocument* document);

    // A copy of the document for rendering: its html without resources, with the same default
    // font, text width, margin and options; it loads no resource whatever its content names.
    static std::unique_ptr<QTextDocument> renderableCopy(const QTextDocument* document);

    // What a paste of `data` may insert: the text and its formatting from the html (without
    // resources) when there is html, else the plain text; empty for anything else.
    static QTextDocumentFragment pastableFragment(const QMimeData* data);
};
