#pragma once

// The reader tests' spreads: one colour per half and a black band along the spine edge of each half,
// so that a picture of the reader tells which half of which spread shows where, and which way round.

#include "halfpictures.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace ReaderColours {

// Half colours: spread s has kHalf[2s] on its left half and kHalf[2s + 1] on its right half.
inline const char* const kHalfName[] = {"L0", "R0", "L1", "R1", "L2", "R2"};
inline const QColor kHalf[] = {QColor(220, 30, 30),  QColor(30, 200, 30),  QColor(30, 30, 220),
                               QColor(220, 220, 30), QColor(220, 30, 220), QColor(30, 200, 200)};

inline QImage spreadPicture(QSize size, int spread)
{
    QImage picture = halves(size, kHalf[2 * spread], kHalf[2 * spread + 1]);
    const int half = size.width() / 2;
    const int band = half / 10;
    QPainter painter(&picture);
    painter.fillRect(half - band, 0, 2 * band, size.height(), Qt::black);
    return picture;
}

// "white", "black", a half's name, or "?" for anything in between (edges, shading seams).
inline QString classify(QColor c)
{
    const int top = qMax(c.red(), qMax(c.green(), c.blue()));
    const int low = qMin(c.red(), qMin(c.green(), c.blue()));
    if (top < 50)
        return QStringLiteral("black");
    if (low > 225)
        return QStringLiteral("white");
    // Lighting scales the channels together; which channels are high tells the colour.
    const bool r = c.red() > top / 2, g = c.green() > top / 2, b = c.blue() > top / 2;
    if (top - low < top / 3)
        return QStringLiteral("?");
    for (int i = 0; i < 6; ++i) {
        const QColor k = kHalf[i];
        if (r == (k.red() > 110) && g == (k.green() > 110) && b == (k.blue() > 110))
            return QString::fromLatin1(kHalfName[i]);
    }
    return QStringLiteral("?");
}

// The colours along one window row, left to right, each run of at least 6 pixels once.
inline QStringList runs(const QImage& image, int y, int fromX, int toX)
{
    QStringList list;
    QString current;
    int length = 0;
    auto flush = [&] {
        if (length >= 6 && current != QLatin1String("?") && (list.isEmpty() || list.last() != current))
            list << current;
    };
    for (int x = fromX; x < toX; ++x) {
        const QString label = classify(image.pixelColor(x, y));
        if (label == current) {
            ++length;
            continue;
        }
        flush();
        current = label;
        length = 1;
    }
    flush();
    return list;
}

} // namespace ReaderColours
