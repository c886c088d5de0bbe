#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QTimer>

class MPHandler;
class PaintCanvas;

// The stroke state of one finger on the canvas: its live picture, its own brush engine and its
// press-and-hold detection.
class TouchStroke : public QObject
{
    Q_OBJECT

public:
    TouchStroke(QSize canvasSize, PaintCanvas* canvas);
    ~TouchStroke() override;

    QImage image;
    QPoint lastPoint;
    QRect dirtyRect;
    QTimer holdTimer;
    bool holdFired = false;
    bool snapped = false;
    QSharedPointer<MPHandler> engine;
};
