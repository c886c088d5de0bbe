#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QUrl>

// Shell helpers for the QML: typed text to URL, desktop capture, the on-screen keyboard and the
// keyboard-panel setting.
class Utils : public QObject
{
    Q_OBJECT

public:
    explicit Utils(QObject* parent = nullptr);

    // An existing local path, a web address (a host with a dot), or else a web search for the text.
    Q_INVOKABLE QUrl fromUserInput(QString userInput);
    // The desktop pixels of the rectangle, opaque; a negative width or height counts from the given edge.
    Q_INVOKABLE QImage takeDesktopScreenshot(QRectF area);
    Q_INVOKABLE void showKeyboard();
    Q_INVOKABLE bool getEnabledVirtualKeyboard();
    Q_INVOKABLE void setEnabledVirtualKeyboard(bool value);
};
