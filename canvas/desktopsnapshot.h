#pragma once

#include <QQuickPaintedItem>

// The desktop as it was when the cut-out tool opened, painted as the tool's backdrop. On X11 without
// a compositor a transparent window shows no desktop, so the tool hides its window for a moment,
// holds one picture of the desktop (DesktopCapture::holdSnapshot) and shows that; the canvas's
// desktop capture cuts from the same held picture until release().
class DesktopSnapshot : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit DesktopSnapshot(QQuickItem* parent = nullptr);

    bool isReady() const { return m_ready; }
    void paint(QPainter* painter) override;

    // Hides the item's window, waits for the desktop below to be drawn, holds its picture and
    // shows the window again; then ready becomes true.
    Q_INVOKABLE void take();
    // Lets the held picture go; desktop captures read the screen again.
    Q_INVOKABLE void release();

    // How long the hidden window gives the desktop to redraw itself.
    static constexpr int redrawDelayMs = 250;

signals:
    void readyChanged();

private:
    void capture();

    bool m_ready = false;
    bool m_taking = false;
};
