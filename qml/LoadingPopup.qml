import QtQuick 2.12
import QtQuick.Controls 2.12

// Busy popup: three bouncing dots over a nearly opaque white screen. Only the code that starts and
// ends a long operation opens and closes it. Sized in pixels: it opens before the editor screen,
// which owns the interface scale, exists.
Popup {
    id: root

    modal: true
    anchors.centerIn: parent
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Item {}

    Overlay.modal: Rectangle { color: "#faffffff" }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

    contentItem: Row {
        spacing: 15
        Repeater {
            model: 3
            Rectangle {
                width: 15
                height: 15
                radius: 7.5
                color: "#1f75de"
                SequentialAnimation on y {
                    loops: Animation.Infinite
                    running: root.visible
                    NumberAnimation { from: -15; to: 15; duration: 500 + index * 100; easing.type: Easing.InQuad }
                    NumberAnimation { from: 15; to: -15; duration: 500 - index * 100; easing.type: Easing.OutQuad }
                }
            }
        }
    }
}
