#pragma once

#include <QPointF>
#include <QQuickItem>

// The geometry of the straight-edge guide laid over the page. It draws nothing: the visible guide is
// a QML item that reports its edge here, and the canvas asks whether a stroke starts near the edge
// and where a point lands when pushed onto it.
class Ruler : public QQuickItem
{
    Q_OBJECT
    // The canvas snaps only while the guide is in use. The guide's QML item writes these as it
    // moves; nobody watches them, so they notify nothing.
    Q_PROPERTY(bool rulerEnabled READ rulerEnabled WRITE setRulerEnabled)
    Q_PROPERTY(QPointF rulerStart READ rulerStart WRITE setRulerStart)
    Q_PROPERTY(QPointF rulerEnd READ rulerEnd WRITE setRulerEnd)

public:
    explicit Ruler(QQuickItem* parent = nullptr);
    ~Ruler() override;

    bool rulerEnabled() const { return m_rulerEnabled; }
    QPointF rulerStart() const { return m_rulerStart; }
    QPointF rulerEnd() const { return m_rulerEnd; }

    // Width of the tool that follows the edge: a snapped point lands half of it off the edge.
    void setToolWidth(double width);

    // Whether p lies within 30 pixels of the edge's line and not more than 30 pixels past either end.
    bool isNear(QPoint p) const;
    // p projected onto the line that runs half the tool width off the edge, on the side of the
    // edge's normal (above an edge that runs left to right). A guide of no length has no direction:
    // p is returned unchanged.
    QPointF snapToEdge(QPoint p) const;

public slots:
    void setRulerEnabled(bool enabled);
    void setRulerStart(const QPointF& start);
    void setRulerEnd(const QPointF& end);

private:
    bool m_rulerEnabled = false;
    double m_toolWidth = 0;
    QPointF m_rulerEnd;
    QPointF m_rulerStart;
};
