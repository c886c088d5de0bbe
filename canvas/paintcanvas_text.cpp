// Text layers: the text window's document rendered into a picture of the part the editor showed,
// as a new layer or as the new content of the layer that was being edited.

#include "paintcanvas.h"
#include "pathsingleton.h"
#include "richtextsanitizer.h"
#include "textlayer.h"

#include <QQuickTextDocument>
#include <QTextDocument>

#include <cmath>

namespace {

TextLayer* textLayerWithId(const QList<QPointer<ImageLayer>>& layers, const QString& layerId, ImageLayer** found)
{
    for (const QPointer<ImageLayer>& layer : layers) {
        if (layer && layer->uuid().toString() == layerId) {
            if (found)
                *found = layer.data();
            return layer->type() == ImageLayer::ImageLayerText ? static_cast<TextLayer*>(layer.data()) : nullptr;
        }
    }
    return nullptr;
}

} // namespace

void PaintCanvas::addTextLayer(QString htmlText, QQuickTextDocument* textDocument, QRectF roi, QString layerId,
                               double conentY)
{
    if (!textDocument || !textDocument->textDocument())
        return;
    addTextLayer(htmlText, textDocument->textDocument(), roi, layerId, conentY);
}

void PaintCanvas::addTextLayer(QString htmlText, QTextDocument* document, QRectF roi, QString layerId, double conentY)
{
    if (!document)
        return;
    TextLayer* existing = textLayerWithId(layerList, layerId, nullptr);

    // An edit that left no text removes the layer it edited; a new empty text adds nothing.
    if (document->isEmpty()) {
        if (!existing)
            return;
        beginInsertion(false);
        const QRect bounds = existing->rotatedBounds();
        layerList.removeAll(existing);
        history.record(layerList);
        delete existing;
        update(bounds);
        refreshSelection();
        return;
    }

    beginInsertion(false);
    const QString html = RichTextSanitizer::withoutResources(htmlText);
    const std::unique_ptr<QTextDocument> copy = RichTextSanitizer::renderableCopy(document);
    const QImage rendered = PathSingleton::instance()->renderTextDocument(copy.get());

    if (htmlText.contains(QLatin1String("align=\"center\"")) || htmlText.contains(QLatin1String("align=\"right\"")))
        roi.setWidth(rendered.width());
    // The cut starts conentY pixels down the document; beyond the render it stays transparent. Its
    // size is rounded up: a layer a fraction of a pixel narrower than its text would wrap it anew
    // when it is opened again.
    const QRect cutRect(0, int(conentY), int(std::ceil(roi.width())), int(std::ceil(roi.height())));
    const QImage cut = rendered.copy(cutRect);

    if (existing) {
        existing->image() = cut;
        existing->setHtml(html);
        existing->setRect(QRectF(roi.topLeft(), QSizeF(cutRect.size())));
        existing->saveRelativeGeometry();
        existing->setContentY(conentY);
        existing->setShown(true);
        existing->renewUuid();
        update();
        selectedLayers.append(existing);
    } else {
        auto* layer = new TextLayer(html, cutRect.size());
        layer->image() = cut;
        layer->finish(false);
        layer->rect().moveTopLeft(roi.topLeft());
        layer->saveRelativeGeometry();
        layer->setContentY(conentY);
        layerList.append(layer);
        update(layer->rotatedBounds());
        selectedLayers.append(layer);
    }
    refreshSelection();
    history.record(layerList);
}

void PaintCanvas::showTextLayer(QString layerId)
{
    if (TextLayer* layer = textLayerWithId(layerList, layerId, nullptr)) {
        layer->setShown(true);
        update(layer->rotatedBounds());
    }
}

void PaintCanvas::selectedLayersDoubleClick()
{
    if (selectedLayers.size() != 1 || !selectedLayers.first() ||
        selectedLayers.first()->type() != ImageLayer::ImageLayerText)
        return;
    auto* layer = static_cast<TextLayer*>(selectedLayers.first().data());
    layer->setShown(false);
    update(layer->rotatedBounds());
    selectedLayers.clear();
    emit layersSelected(QRectF(), 0);
    emit showTextWindow(RichTextSanitizer::withoutResources(layer->html()), layer->uuid().toString(), layer->rect(),
                        layer->rotation(), layer->contentY());
}
