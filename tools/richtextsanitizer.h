#pragma once

#include <QString>

#include <memory>

class QTextDocument;

// Rich text from outside (a pasted clipboard, a project file) must never make the program fetch
// or read anything: Qt's rich text loads what an <img>, a <link> stylesheet, a background
// attribute or a CSS url() names, from local files and, in a QML TextEdit, from the network.
class RichTextSanitizer
{
public:
    // The html without images, linked stylesheets, style imports, background attributes and CSS
    // url() references; everything else is left as written.
    static QString withoutResources(const QString& html);

    // A copy of the document for rendering: its html without resources, with the same default
    // font, text width, margin and options; it loads no resource whatever its content names.
    static std::unique_ptr<QTextDocument> renderableCopy(const QTextDocument* document);
};
