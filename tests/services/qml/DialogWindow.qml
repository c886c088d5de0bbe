import QtQuick 2.12
import QtQuick.Controls 2.12

// Stand-in for the shell's yes/no dialog, with its interface: message, "Да" and "Нет".
Popup {
    id: dialog
    objectName: "dialogWindow"
    property alias message: message_text
    signal accepted()
    signal declined()
    modal: true
    width: 400
    height: 200
    anchors.centerIn: Overlay.overlay
    Text { id: message_text; anchors.top: parent.top; anchors.horizontalCenter: parent.horizontalCenter }
    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 40
        Button { objectName: "dialogYes"; text: "Да"; onClicked: { dialog.close(); dialog.accepted() } }
        Button { objectName: "dialogNo"; text: "Нет"; onClicked: { dialog.close(); dialog.declined() } }
    }
}
