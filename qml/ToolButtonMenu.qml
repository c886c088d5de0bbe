import QtQuick 2.15
import QtQuick.Controls 2.15

// The players' circular button: transparent, untinted icon, shrinks while held down.
// Needs `getScaledValue` from the main window.
RoundButton {
    id: button
    hoverEnabled: true
    icon.width: getScaledValue(42)
    icon.height: getScaledValue(42)
    icon.color: "transparent"
    font.family: "Calibri"
    font.pointSize: getScaledValue(12)
    background: Item {}
    scale: pressed && hovered ? 0.9 : 1.0

    Behavior on scale {
        NumberAnimation { duration: 200 }
    }
}
