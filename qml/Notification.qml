import QtQuick 2.12
import QtQuick.Controls 2.12

// Toast bar across the top of its parent; each `show` keeps it up for two more seconds.
Popup {
    id: root

    property alias text: label.text

    function show(text) {
        label.text = text
        open()
        close_timer.restart()
    }

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: getScaledValue(60)
    padding: 0
    modal: false
    // Escape closes it through the editor screen's Escape shortcut: a popup that closes on Escape
    // itself would hold every shortcut of the window while it shows.
    closePolicy: Popup.CloseOnPressOutside
    background: Item {}

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

    contentItem: Rectangle {
        color: "#99000000"
        Text {
            id: label
            anchors.centerIn: parent
            color: "white"
            font.family: "Calibri"
            font.pointSize: getScaledValue(20)
        }
    }

    Timer {
        id: close_timer
        interval: 2000
        onTriggered: root.close()
    }
}
