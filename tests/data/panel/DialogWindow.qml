import QtQuick 2.12
import QtQuick.Controls 2.12

// Stand-in for the shell's yes/no dialog, with its interface: `message`, `accepted()`, `declined()`.
Popup {
    id: dialog
    property alias message: message_text
    signal accepted()
    signal declined()

    modal: true
    anchors.centerIn: parent
    width: 400
    height: 200
    padding: 0

    Rectangle {
        anchors.fill: parent
        border.color: "#9DB2B2"
        Text {
            id: message_text
            anchors.fill: parent
            anchors.bottomMargin: 70
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40
            Rectangle {
                objectName: "dialogYes"
                width: 140; height: 40; color: "#5bbf03"
                Text { anchors.centerIn: parent; text: "Да"; color: "white" }
                MouseArea { anchors.fill: parent; onClicked: { dialog.close(); dialog.accepted() } }
            }
            Rectangle {
                objectName: "dialogNo"
                width: 140; height: 40; color: "#ad0909"
                Text { anchors.centerIn: parent; text: "Нет"; color: "white" }
                MouseArea { anchors.fill: parent; onClicked: { dialog.close(); dialog.declined() } }
            }
        }
    }
}
