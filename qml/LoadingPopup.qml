import QtQuick 2.12
import QtQuick.Controls 2.12

// Busy popup: three bouncing dots over a nearly opaque white screen. Only the code that starts and
// ends a long operation opens and closes it. Sized in pixels: it opens before the editor screen,
// which owns the interface scale, exists.
//
// Several operations may run at once (a save while the image editor bakes): each holds the popup
// under a name of its own, and the popup shows while any holds it. open() and close() hold and let
// go for the users that have no name, so that no one's end closes the popup under another.
Popup {
    id: root

    // The names of the operations under way, each once.
    property var holders: []

    function hold(name) {
        if (holders.indexOf(name) < 0)
            holders = holders.concat([name])
        visible = true
    }
    function release(name) {
        holders = holders.filter(function (held) { return held !== name })
        if (holders.length === 0)
            visible = false
    }
    function open() { hold("") }
    function close() { release("") }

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
