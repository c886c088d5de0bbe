#pragma once

#include <QObject>

// Reduces the clipboard to plain text, so pasted text carries no formatting.
class ClipboardObserver : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardObserver(QObject* parent = nullptr);

    // When the clipboard holds text, replaces its whole content with that text alone.
    Q_INVOKABLE void clearFormatingText();
};
