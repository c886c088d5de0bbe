import QtQuick 2.12

// A command of the page panel: an optional icon over a rich-text caption.
Item {
    id: panel_button
    property string caption
    property url icon
    signal clicked()

    width: getScaledValue(130)
    height: getScaledValue(42) + (caption_text.text === "" ? 0 : caption_text.height + 4)
    scale: area.pressed ? 0.9 : 1

    Image {
        id: icon_image
        anchors.horizontalCenter: parent.horizontalCenter
        width: getScaledValue(42)
        height: width
        source: panel_button.icon
        sourceSize: Qt.size(width, height)
    }
    Text {
        id: caption_text
        anchors.top: icon_image.bottom
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        textFormat: Text.RichText
        text: panel_button.caption
        color: "#737373"
        font.family: "Calibri"
        font.pointSize: getScaledValue(12)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: panel_button.clicked()
    }
}
