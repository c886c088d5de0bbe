import QtQuick 2.15

// A round icon button of the entry windows.
Rectangle {
    id: button
    property string icon
    property bool transparent: false
    signal clicked()

    width: getScaledValue(40)
    height: width
    radius: width / 2
    color: transparent ? "transparent" : "white"
    scale: area.pressed ? 0.9 : 1

    Image {
        anchors.centerIn: parent
        width: parent.width * 0.7
        height: width
        sourceSize: Qt.size(width, height)
        source: button.icon
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
