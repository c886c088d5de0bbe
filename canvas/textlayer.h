#pragma once

#include "imagelayer.h"

#include <QString>

// Rich text on the page: the picture the text window rendered from `html`, the vertical offset of
// the text inside its box at that time, and a shown flag (hidden while the text window edits it).
// The caller puts the rendered picture in and finishes the layer.
class TextLayer : public ImageLayer
{
    Q_OBJECT

public:
    // An open layer with a transparent picture of `size`.
    TextLayer(QString html, QSize size);

    void paint(QPainter* painter) override;
    size_t appearanceKey() const override;
    ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const override;

    QString html() const { return m_html; }
    void setHtml(QString html) { m_html = html; }
    double contentY() const { return m_contentY; }
    void setContentY(double contentY) { m_contentY = contentY; }
    bool isShown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

    // Scales every "font-size:" value of the html by to.width / from.width, truncated to a whole
    // number, keeping its two-character unit. Lines are joined without their line breaks.
    void rescaleFontSizes(QSize from, QSize to);

private:
    QString m_html;
    bool m_shown = true;
    double m_contentY = 0;
};
