#pragma once

// What a text layer reads and how its picture is broken into lines, measured apart from the code
// that made them.

#include <QImage>
#include <QString>
#include <QTextDocument>

// Bands of rows holding ink (above the text's faint backing), top to bottom: the text's lines.
inline int inkLines(const QImage& picture)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = qAlpha(picture.pixel(x, y)) > 128;
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}

// The words of rich text, as a reader sees them.
inline QString plainOf(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}
