// Fitting an opened book to the canvas, and re-rendering its text layers through the QML.

#include "paintcanvas.h"
#include "pathsingleton.h"
#include "richtextsanitizer.h"
#include "slidemodel.h"
#include "textlayer.h"

#include <QQuickTextDocument>
#include <QTimer>
#include <QtDebug>

#include <cmath>

namespace {

// Answers naming another layer that the first queued layer may get before it is given up.
constexpr int maxWrongTextAnswers = 3;

} // namespace

bool SlideModel::recalcCoords(QSize curCanvasSize)
{
    bool changed = false;
    const int fw = fileResolution.width();
    const int cw = curCanvasSize.width();
    // Without a stored width there is no ratio to fit by: the layers stay as they are.
    if (curCanvasSize != fileResolution && fw > 0) {
        const auto scalePoint = [fw, cw](double x, double y) {
            return QPointF(std::floor(cw * (x / fw) + 0.5), std::floor(cw * (y / fw) + 0.5));
        };
        for (Slide& slide : slides) {
            for (const QPointer<ImageLayer>& layer : qAsConst(slide.layers)) {
                if (!layer)
                    continue;
                const QRectF rect = layer->rect();
                const QPointF topLeft = scalePoint(rect.left(), rect.top());
                QPointF bottomRight = scalePoint(rect.left() + rect.width(), rect.top() + rect.height());
                bottomRight.rx() -= 1;
                auto* text = qobject_cast<TextLayer*>(layer.data());
                if (text)
                    bottomRight += QPointF(20, 20);
                layer->setRect(QRectF(topLeft, bottomRight));
                if (text)
                    text->rescaleFontSizes(fileResolution, curCanvasSize);
            }
        }
        changed = true;
    }

    wrongTextAnswers = 0;
    regenerateNextText();
    if (!slides.isEmpty() && canvas) {
        Slide& first = slides.first();
        canvas->loadSlide(first.layers, QUrl(first.backgroundUrl), first.id, first.backgroundId);
    }
    return changed;
}

void SlideModel::regenerateNextText()
{
    textRequestScheduled = false;
    while (!textQueue.isEmpty() && !textQueue.first())
        textQueue.removeFirst();
    if (textQueue.isEmpty()) {
        emit projectOpeningFinished();
        return;
    }
    TextLayer* layer = textQueue.first();
    // The html comes from a file: the generator's text area would fetch what it names.
    emit needToRegenerateText(RichTextSanitizer::withoutResources(layer->html()), layer->uuid().toString(),
                              layer->rect(), layer->rotation(), layer->contentY());
}

void SlideModel::scheduleNextText()
{
    // Through the event loop: the generator answers inside the request, and a queue worked through
    // by nested calls would grow the stack with every layer.
    if (textRequestScheduled)
        return;
    textRequestScheduled = true;
    QTimer::singleShot(0, this, &SlideModel::regenerateNextText);
}

void SlideModel::updateTextLayer(QQuickTextDocument* textDocument, QRectF roi, QString layerId)
{
    TextLayer* layer = nullptr;
    for (int i = 0; i < textQueue.size(); ++i) {
        if (textQueue.at(i) && textQueue.at(i)->uuid().toString() == layerId) {
            layer = textQueue.takeAt(i);
            break;
        }
    }

    if (layer) {
        wrongTextAnswers = 0;
        if (textDocument && textDocument->textDocument()) {
            const QImage rendered = PathSingleton::instance()->renderTextDocument(textDocument->textDocument());
            const QRect window(0, int(layer->contentY()), int(roi.width()), int(roi.height()));
            const QImage cut = rendered.copy(window);
            layer->image() = cut;
            layer->setRect(QRectF(roi.topLeft(), QSizeF(cut.size())));
            layer->announceAppearance();
        }
    } else if (!textQueue.isEmpty() && ++wrongTextAnswers >= maxWrongTextAnswers) {
        // A layer the generator never answers for would be asked for again and again.
        qWarning() << "text layer dropped from re-rendering after" << wrongTextAnswers << "wrong answers";
        textQueue.removeFirst();
        wrongTextAnswers = 0;
    }
    scheduleNextText();
}
