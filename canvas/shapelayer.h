#pragma once

#include "imagelayer.h"
#include "shapedrawer.h"

#include <QColor>
#include <QPolygonF>
#include <QVector2D>

// A vector shape on the page. The layer keeps the shape's description (kind, colour, fill, line
// width, the rectangle it is drawn into and, for lines, arrows and triangles, its points, all in
// canvas coordinates) and renders its picture from it whenever its size changes, so a resized shape
// stays sharp. Once frozen (painted into by the fill tool or the eraser) it is only scaled like a
// picture.
//
// The description follows the layer rectangle: after a move or a resize, shapeRect() and points()
// answer for where the layer now lies, so copies, snapshots and saves made at any time draw the
// shape where it is seen.
class ShapeLayer : public ImageLayer
{
    Q_OBJECT

public:
    // For the shape tool and the stroke recogniser: `rect` is the dragged-out rectangle (it may
    // have a negative width or height: the shape is drawn mirrored); the shape is rendered on a
    // picture of the canvas size, cropped to what was drawn and given a border for its line.
    ShapeLayer(QString kind, QColor color, bool filled, QRect rect, QSize canvasSize, int lineWidth);
    // For copies and project reading: renders nothing. The caller gives the layer its picture,
    // rectangle and rotation and then calls saveRelativeGeometry().
    ShapeLayer(QString kind, QColor color, bool filled, QRect shapeRect, QPolygonF points, int lineWidth);

    // Kinds drawn from a point list (lines, arrows, the recogniser's triangle): they snap to each
    // other's corners and take 45-degree steps.
    static bool isPointListKind(const QString& kind);

    void paint(QPainter* painter) override;
    ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const override;

    // The first render on a picture of the canvas size (see the creating constructor).
    void renderInitial(QSize canvasSize);
    // Records the shape's place relative to the layer rectangle, against which later resizes are
    // rendered.
    void saveRelativeGeometry() override;
    // The point of the shape nearest to `position`, when nearer than 10, where it is seen (after
    // moves, resizes, rotation and mirroring); only for live point kinds.
    bool snapPoint(QVector2D position, QPointF* out) const;
    void freeze() { m_frozen = true; }

    QString kind() const { return m_kind; }
    QColor color() const { return m_color; }
    bool isFilled() const { return m_filled; }
    bool isFrozen() const { return m_frozen; }
    bool isPointKind() const { return m_pointKind; }
    QRectF shapeRect() const;
    QPolygonF points() const;
    int lineWidth() const { return m_lineWidth; }

private:
    void keepDescriptionInStep() const;
    void drawDescription(QPainter* painter) const;
    void render();

    ShapeDrawer m_drawer;
    QString m_kind;
    QColor m_color;
    bool m_filled;
    bool m_frozen = false;
    // The description and the rectangle it was last brought in step with; they follow rect()
    // lazily, because the canvas moves layers through the rectangle reference.
    mutable QRectF m_shapeRect;
    mutable QRectF m_lastRect;
    mutable QPolygonF m_points;
    QPolygonF m_relativePoints;
    bool m_pointKind;
    double m_relCenterX = 0;
    double m_relCenterY = 0;
    double m_relWidth = 0;
    double m_relHeight = 0;
    int m_lineWidth = 1;
    bool m_relativeSaved = false;
    // The rectangle size the picture was last rendered (or given) for.
    QSizeF m_renderedSize;
};
