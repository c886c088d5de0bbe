import QtQuick 2.12

// Stand-in for the shell's yes/no dialog: the same interface (open, close, message, accepted,
// declined) with two plain buttons, "Да" and "Нет".
Rectangle {
    id: dialog
    objectName: "yesNoDialog"
    property alias message: message_text
    signal accepted()
    signal declined()

    visible: false
    z: 100
    anchors.centerIn: parent
    color: "white"
    border.color: "#9DB2B2"

    function open() { visible = true }
    function close() { visible = false }

    Text {
        id: message_text
        objectName: "dialogMessage"
        anchors.fill: parent
        anchors.bottomMargin: 80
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
            objectName: "yesButton"
            width: 140; height: 40; color: "#5bbf03"
            Text { anchors.centerIn: parent; text: "Да"; color: "white" }
            MouseArea { anchors.fill: parent; onClicked: { dialog.close(); dialog.accepted() } }
        }
        Rectangle {
            objectName: "noButton"
            width: 140; height: 40; color: "#ad0909"
            Text { anchors.centerIn: parent; text: "Нет"; color: "white" }
            MouseArea { anchors.fill: parent; onClicked: { dialog.close(); dialog.declined() } }
        }
    }
}
