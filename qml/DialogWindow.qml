import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3

// Modal yes/no question. Escape and a press outside close it without an answer.
Popup {
    id: root

    property alias message: message
    signal accepted()
    signal declined()

    modal: true
    focus: true
    padding: 0
    width: getScaledValue(400)
    height: getScaledValue(200)
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: "#44000000" }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }

    background: Rectangle {
        color: "white"
        border.width: 1
        border.color: "#9DB2B2"
    }

    contentItem: Item {
        Text {
            id: message
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: buttons.top
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: "#a3a3a2"
            font.family: "Calibri"
            font.pointSize: getScaledValue(18)
        }

        RowLayout {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: getScaledValue(20)
            height: getScaledValue(50)
            spacing: 0

            Item { Layout.fillWidth: true }
            Button {
                id: yes_button
                objectName: "yesButton"
                Layout.preferredWidth: getScaledValue(140)
                Layout.preferredHeight: getScaledValue(40)
                scale: pressed ? 0.9 : 1
                background: Rectangle { color: "#5bbf03"; radius: getScaledValue(5) }
                contentItem: Text {
                    text: "Да"
                    color: "white"
                    font.family: "Calibri"
                    font.pointSize: getScaledValue(14)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    root.close()
                    root.accepted()
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: no_button
                objectName: "noButton"
                Layout.preferredWidth: getScaledValue(140)
                Layout.preferredHeight: getScaledValue(40)
                scale: pressed ? 0.9 : 1
                background: Rectangle { color: "#ad0909"; radius: getScaledValue(5) }
                contentItem: Text {
                    text: "Нет"
                    color: "white"
                    font.family: "Calibri"
                    font.pointSize: getScaledValue(14)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    root.close()
                    root.declined()
                }
            }
            Item { Layout.fillWidth: true }
        }
    }
}
