import QtQuick 2.12
import QtQuick.Controls 2.12

// The About window: the program's title and version and, while a newer version is known and the
// update banner is hidden, a button that brings the banner back. Reaches the editor screen's
// `getScaledValue` and `update_window`.
Rectangle {
    id: info_window

    color: "white"
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    function show() {
        opacity = 1
    }

    // Takes every press, wheel and hover, so nothing beneath reacts while the window is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    Button {
        objectName: "infoCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 10
        anchors.rightMargin: 10
        width: getScaledValue(32)
        height: getScaledValue(32)
        padding: 0
        background: Item {}
        contentItem: Image {
            source: "qrc:/files/top_menu/close_app_btn.svg"
            // The button's own size: one read from the picture would feed back into the button's
            // implicit size at scales other than 1.
            sourceSize: Qt.size(getScaledValue(32), getScaledValue(32))
        }
        onClicked: info_window.opacity = 0
    }

    Connections {
        target: update_window
        function onAboutToHide() {
            update_button.opacity = 1
        }
        function onAboutToShow() {
            update_button.opacity = 0
        }
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: getScaledValue(180)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: getScaledValue(25)
        anchors.horizontalCenter: parent.horizontalCenter

        Text {
            objectName: "infoTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Интерактивный конструктор книг «Пейджмур»\nВерсия " + updater.appVersion()
            font.family: "Calibri"
            font.bold: true
            font.pointSize: getScaledValue(16)
            color: "black"
            horizontalAlignment: Text.AlignHCenter
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: getScaledValue(140) + 2 * getScaledValue(15)
            height: getScaledValue(40) + 2 * getScaledValue(15)

            Button {
                id: update_button
                objectName: "infoUpdateButton"
                anchors.centerIn: parent
                width: getScaledValue(140)
                height: getScaledValue(40)
                opacity: 0
                visible: update_window.hasNewVersion && opacity > 0
                scale: pressed ? 0.9 : 1
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Behavior on scale { NumberAnimation { duration: 200 } }
                contentItem: Text {
                    text: "Обновить"
                    font.family: "Calibri"
                    font.pointSize: getScaledValue(14)
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 5
                    color: "#5bbf03"
                }
                onClicked: {
                    if (!update_window.visible)
                        update_window.open()
                }
            }
        }

        Text {
            objectName: "infoCredits"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Кисти: libmypaint и наборы кистей MyPaint\nШрифты: Carlito, DejaVu\nБольшие числа: GMP; загрузка обновлений: libcurl"
            font.family: "Calibri"
            font.pointSize: getScaledValue(12)
            color: "#737373"
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
