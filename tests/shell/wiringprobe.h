#pragma once

// What the wiring tests read back from the native side: the canvas's layers by name, and the
// question dialogs that are open. Published to the editor screen as "probe", so a row of a table
// can say in one QML expression what its receiver must show.

#include "../canvas/canvasfixture.h"
#include "shellwindow.h"

#include <QQuickItem>
#include <QStringList>

class WiringProbe : public QObject
{
    Q_OBJECT

public:
    WiringProbe(PaintCanvas* canvas, QQuickItem* screen) : m_canvas(canvas), m_screen(screen) {}

    // A probe on the shell's canvas, published to its editor screen as "probe".
    static std::unique_ptr<WiringProbe> attach(ShellWindow& shell)
    {
        auto probe = std::make_unique<WiringProbe>(
            qobject_cast<PaintCanvas*>(shell.item(QStringLiteral("paintCanvas"))), shell.screen);
        shell.engine.rootContext()->setContextProperty(QStringLiteral("probe"), probe.get());
        return probe;
    }

    // Layers named by the letters of `spec`, side by side: A at (100, 100), B at (500, 300), C at
    // (100, 450), each 200 x 150.
    Q_INVOKABLE void load(const QString& spec)
    {
        const QList<QRectF> places{QRectF(100, 100, 200, 150), QRectF(500, 300, 200, 150), QRectF(100, 450, 200, 150)};
        QList<ImageLayer*> layers;
        for (int i = 0; i < spec.size() && i < places.size(); ++i)
            layers << fixture::opaque(spec.mid(i, 1), places.at(i));
        fixture::load(*m_canvas, layers);
    }

    // Selects the named layers as clicks on them would.
    Q_INVOKABLE void select(const QString& spec)
    {
        for (int i = 0; i < spec.size(); ++i)
            fixture::click(*m_canvas, spec.mid(i, 1), i > 0);
    }

    // The layer names bottom first, unnamed layers (copies, new ones) as "+".
    Q_INVOKABLE QString names() const
    {
        QString out;
        for (const QPointer<ImageLayer>& layer : m_canvas->layers())
            out += layer && !layer->objectName().isEmpty() ? layer->objectName() : QStringLiteral("+");
        return out;
    }

    Q_INVOKABLE QRectF rect(const QString& name) const
    {
        ImageLayer* layer = fixture::layerNamed(*m_canvas, name);
        return layer ? layer->rect() : QRectF();
    }

    Q_INVOKABLE QRectF rectAt(int index) const
    {
        const auto& layers = m_canvas->layers();
        return index >= 0 && index < layers.size() && layers.at(index) ? layers.at(index)->rect() : QRectF();
    }

    Q_INVOKABLE QString activeTool() const { return m_canvas->activeTool(); }
    Q_INVOKABLE QString backgroundUrl() const { return m_canvas->backgroundUrl().toString(); }

    Q_INVOKABLE double rotation(const QString& name) const
    {
        ImageLayer* layer = fixture::layerNamed(*m_canvas, name);
        return layer ? layer->rotation() : -1;
    }

    Q_INVOKABLE bool mirrored(const QString& name) const
    {
        ImageLayer* layer = fixture::layerNamed(*m_canvas, name);
        return layer && layer->isMirrored();
    }

    // Sets a property of the item with that object name, as a control's own input would.
    Q_INVOKABLE bool set(const QString& objectName, const QString& property, const QVariant& value)
    {
        QObject* object = m_screen->findChild<QObject*>(objectName);
        return object && object->setProperty(qPrintable(property), value);
    }

    // The message of the yes/no dialog that is open, empty when none is.
    Q_INVOKABLE QString openQuestion() const
    {
        for (QObject* object : m_screen->findChildren<QObject*>()) {
            if (!QString(object->metaObject()->className()).startsWith(QLatin1String("DialogWindow")))
                continue;
            if (!object->property("opened").toBool())
                continue;
            QObject* message = object->property("message").value<QObject*>();
            return message ? message->property("text").toString() : QStringLiteral("?");
        }
        return QString();
    }

    // Closes every open yes/no dialog without an answer.
    Q_INVOKABLE void closeQuestions()
    {
        for (QObject* object : m_screen->findChildren<QObject*>()) {
            if (QString(object->metaObject()->className()).startsWith(QLatin1String("DialogWindow")) &&
                object->property("opened").toBool())
                QMetaObject::invokeMethod(object, "close");
        }
    }

private:
    PaintCanvas* m_canvas;
    QQuickItem* m_screen;
};
