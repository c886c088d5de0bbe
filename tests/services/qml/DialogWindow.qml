import QtQuick 2.12
import QtQuick.Controls 2.12

// Test stand-in for the shell's yes/no dialog: the same surface (message, accepted, declined).
Popup {
    id: dialog
    objectName: "yesNoDialog"
    property alias message: message_text
    signal accepted()
    signal declined()

    modal: true
    padding: 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    background: Rectangle { color: "white"; border.color: "#9DB2B2" }

    Text {
        id: message_text
        objectName: "dialogMessage"
        anchors.fill: parent
        anchors.bottomMargin: getScaledValue(70)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: getScaledValue(18)
        color: "#a3a3a2"
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: getScaledValue(20)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: getScaledValue(60)
        Button {
            objectName: "dialogYes"
            width: getScaledValue(140); height: getScaledValue(40)
            text: "Да"
            onClicked: { dialog.close(); dialog.accepted() }
        }
        Button {
            objectName: "dialogNo"
            width: getScaledValue(140); height: getScaledValue(40)
            text: "Нет"
            onClicked: { dialog.close(); dialog.declined() }
        }
    }
}
