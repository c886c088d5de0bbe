/*
 * Writes the clipboard's own text back to it, which drops every other format; this runs only when
 * called.
 */
#include "clipboardobserver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

ClipboardObserver::ClipboardObserver(QObject* parent) : QObject(parent) {}

void ClipboardObserver::clearFormatingText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return;
    // Copied out first, because setText replaces the mime data that data points to.
    const QString text = data->text();
    clipboard->setText(text, QClipboard::Clipboard);
}
