// Drawing the spread on the canvas: layers, decoration, live strokes, background.

#include "paintcanvas.h"
#include "spreadpainter.h"
#include "touchstroke.h"

#include <QPainter>

void PaintCanvas::paint(QPainter* painter)
{
    const QSizeF area = size();

    SpreadPainter::paintLayers(painter, layerList);
    if (m_currentIndex == 0)
        SpreadPainter::paintCoverMark(painter, area, SpreadPainter::kMarkLiftOnCanvas);
    if (m_isReaderMode && m_numberingDisplay)
        SpreadPainter::paintPageNumbers(painter, area, m_currentIndex);

    if (strokeActive) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The live eraser removes what is painted so far; the background, drawn last, shows through.
        if (eraserActive)
            painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        const bool colourOpacity = !eraserActive && m_activeTool != QLatin1String("shape");
        auto drawLive = [&](const QImage& live) {
            if (colourOpacity)
                painter->setOpacity(m_color.alphaF());
            painter->drawImage(0, 0, live);
            painter->setOpacity(1);
        };
        if (!strokeImage.isNull())
            drawLive(strokeImage);
        for (const QSharedPointer<TouchStroke>& touch : qAsConst(touchStrokes))
            drawLive(touch->image);
    }
    if (compassActive && !compassImage.isNull())
        painter->drawImage(0, 0, compassImage);

    SpreadPainter::paintBackground(painter, area, m_backgroundImage);
}
