import QtQuick 2.12

// A square picture button of the outside-service windows: half opacity while disabled, 0.9 while pressed.
Item {
    id: icon_button
    property int size: 40
    property url icon
    property bool checkable: false
    property bool checked: false
    readonly property alias pressed: area.pressed
    signal clicked()

    width: size
    height: size
    opacity: enabled ? 1 : 0.5
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Image {
        anchors.fill: parent
        source: icon_button.icon
        sourceSize: Qt.size(width, height)
        scale: area.pressed ? 0.9 : 1
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: icon_button.clicked()
    }
}
