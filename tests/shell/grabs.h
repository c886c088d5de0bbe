#pragma once

// Screen grabs of the shell tests: where they are kept, and the pixels of a colour in them.

#include "grabfolder.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QScreen>

// Where a test keeps its screen grabs: "grabs" beside the other tests' pictures (the test's own
// folder is removed after the run).
inline QString grabPath(const QString& name)
{
    return grabFolder(QStringLiteral("grabs")) + '/' + name;
}

// The whole X screen, other programs' windows included.
inline QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

inline bool near(QRgb pixel, QColor colour, int tolerance = 12)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The pixels of a colour inside an area of the grab.
inline QList<QPoint> pixelsOf(const QImage& image, QColor colour, QRect area, int tolerance = 12)
{
    QList<QPoint> points;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixel(x, y), colour, tolerance))
                points.append(QPoint(x, y));
        }
    }
    return points;
}

// Whether a row of the grab, between two columns, holds the colour (within 8 steps).
inline bool columnHas(const QImage& image, int fromX, int toX, int y, QColor colour)
{
    return !pixelsOf(image, colour, QRect(QPoint(fromX, y), QPoint(toX, y)), 8).isEmpty();
}
