import QtQuick 2.12
import QtQuick.Controls 2.12

// Two-picture toggle: `first` shows while off, `second` while on; the two cross-fade.
Rectangle {
    id: root

    property url first
    property url second
    property alias button_body: button_body
    property alias checked: button_body.checked

    color: "transparent"
    visible: opacity > 0

    Behavior on opacity { NumberAnimation { duration: 200 } }

    CheckBox {
        id: button_body
        anchors.fill: parent
        padding: 0
        spacing: 0
        scale: pressed ? 0.9 : 1

        Behavior on scale { NumberAnimation { duration: 200 } }
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on y { NumberAnimation { duration: 200 } }

        // Both pictures take their size from the toggle itself: one read from the box would feed
        // the pictures' implicit sizes back into the box's at scales other than 1.
        background: Image {
            source: root.first
            width: button_body.width
            height: button_body.height
            sourceSize: Qt.size(root.width, root.height)
            opacity: button_body.checked ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        indicator: Image {
            source: root.second
            width: button_body.width
            height: button_body.height
            sourceSize: Qt.size(root.width, root.height)
            opacity: button_body.checked ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        contentItem: Item {}
    }
}
