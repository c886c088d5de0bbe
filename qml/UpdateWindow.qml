import QtQuick 2.12
import QtQuick.Controls 2.12

// The update banner: starts the update check, offers a newer version, shows the download with a cancel
// button and, once the installer is ready, offers to install: the book is saved first if the user
// wishes, then the installer starts and the program quits. Reaches the editor screen's
// `getScaledValue`, `left_menu` and `notification`.
Popup {
    id: update_window

    property bool hasNewVersion: false
    // Started by the editor screen once, on the event-loop turn after it was built.
    property alias checkTimer: check_timer

    readonly property string offerText: "Доступна новая версия программы. Загрузить ее прямо сейчас?"
    readonly property string installText: "Загрузка завершена. Для установки новой версии потребуется закрытие программы.\n Запустить установку?"

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: getScaledValue(180)
    padding: 0
    closePolicy: Popup.NoAutoClose
    background: null

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        NumberAnimation { property: "y"; from: -update_window.height; to: 0; duration: 200 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        NumberAnimation { property: "y"; from: 0; to: -update_window.height; duration: 200 }
    }

    component BannerButton: Button {
        id: banner_button
        property color fill
        implicitWidth: getScaledValue(140)
        implicitHeight: getScaledValue(40)
        scale: pressed ? 0.9 : 1
        Behavior on scale { NumberAnimation { duration: 200 } }
        contentItem: Text {
            text: banner_button.text
            font.family: "Calibri"
            font.pointSize: getScaledValue(14)
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: getScaledValue(5)
            color: banner_button.fill
        }
    }

    function showOffer() {
        progress_bar.visible = false
        message_text.text = offerText
        yes_button.isConfirmInstallMode = false
        confirm_row.visible = true
    }

    // Quits only when the installer really started; otherwise the program stays as it is.
    function installAndQuit() {
        if (updater.runInstaller()) {
            Qt.quit()
            return
        }
        left_menu.flagUpdate = false
        notification.show("Не удалось запустить установку обновления")
    }

    Timer {
        id: check_timer
        interval: 2000
        repeat: false
        running: false
        onTriggered: updater.checkForUpdates()
    }

    Connections {
        target: updater
        function onNotifyNewVersion() {
            update_window.showOffer()
            update_window.open()
            update_window.hasNewVersion = true
        }
        function onDownloadComplete() {
            progress_bar.visible = false
            message_text.text = update_window.installText
            yes_button.isConfirmInstallMode = true
            confirm_row.visible = true
            if (!update_window.visible)
                update_window.open()
        }
        function onDownloadFailed() {
            notification.show("Не удалось загрузить обновление")
            update_window.showOffer()
        }
    }

    Connections {
        target: left_menu
        function onFileSaved() {
            update_window.installAndQuit()
        }
    }

    contentItem: Rectangle {
        color: "#99000000"

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: hide_button.top

            Text {
                id: message_text
                objectName: "updateMessage"
                anchors.horizontalCenter: parent.horizontalCenter
                height: text.length > 0 ? update_window.height / 2 : update_window.height / 5
                font.family: "Calibri"
                font.pointSize: getScaledValue(18)
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            ProgressBar {
                id: progress_bar
                objectName: "updateProgressBar"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: false
                from: 0
                to: 1
                value: updater.progress
                background: Rectangle {
                    implicitWidth: getScaledValue(600)
                    implicitHeight: getScaledValue(3)
                    radius: getScaledValue(3)
                    color: "white"
                }
                contentItem: Item {
                    implicitWidth: getScaledValue(600)
                    implicitHeight: getScaledValue(3)
                    Rectangle {
                        width: progress_bar.visualPosition * parent.width
                        height: parent.height
                        radius: getScaledValue(3)
                        color: "#1F75DE"
                    }
                }
            }

            Item {
                width: 1
                height: getScaledValue(20)
                visible: progress_bar.visible
            }

            BannerButton {
                objectName: "updateCancelButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: progress_bar.visible
                text: "Отменить"
                fill: "#ad0909"
                onClicked: {
                    updater.cancelDownload()
                    update_window.showOffer()
                }
            }

            Row {
                id: confirm_row
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: getScaledValue(20)

                BannerButton {
                    id: yes_button
                    objectName: "updateYesButton"
                    property bool isConfirmInstallMode: false
                    text: "Да"
                    fill: "#5bbf03"
                    onClicked: {
                        if (isConfirmInstallMode) {
                            update_window.close()
                            save_dialog.open()
                            return
                        }
                        confirm_row.visible = false
                        message_text.text = ""
                        progress_bar.visible = true
                        updater.downloadInstaller()
                    }
                }
                Item {
                    width: getScaledValue(30)
                    height: 1
                }
                BannerButton {
                    objectName: "updateNoButton"
                    text: "Нет"
                    fill: "#ad0909"
                    onClicked: update_window.close()
                }
            }
        }

        Button {
            id: hide_button
            objectName: "updateHideButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: getScaledValue(30)
            height: getScaledValue(30)
            padding: 0
            background: Item {}
            contentItem: Item {
                Image {
                    anchors.centerIn: parent
                    width: getScaledValue(15)
                    height: getScaledValue(9)
                    sourceSize: Qt.size(width, height)
                    source: "qrc:/files/btn_hide_update.svg"
                }
            }
            onClicked: update_window.close()
        }
    }

    DialogWindow {
        id: save_dialog
        objectName: "saveDialog"
        parent: update_window.parent
        width: getScaledValue(500)
        height: getScaledValue(300)
        Component.onCompleted: save_dialog.message.text = "Для установки обновления\n программа будет перезапущена.\nСохранить изменения\n перед выходом?"
        onAccepted: {
            left_menu.flagUpdate = true
            left_menu.saveOrShowDialog()
        }
        onDeclined: update_window.installAndQuit()
    }
}
