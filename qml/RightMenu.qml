import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3

// The column of insert and tool buttons at the right edge. Collapsed, only the menu button shows;
// the buttons slide up into place when it expands and back down when it collapses.
Item {
    id: right_menu

    property bool isShow: false
    property bool isLocked: false
    property alias lock: lock_toggle.button_body
    property alias erase_dialog: erase_dialog
    property int iconSize: getScaledValue(60)
    property bool active: true
    property alias tools: btn_tools

    signal activated(bool state)
    signal rightMenuToolsClicked(var button)
    signal cameraClicked()
    signal textClicked()
    signal eraseAllClicked()
    signal showPalette(bool showShapes, bool showBrushes)

    function toggleState() {
        isShow = !isShow
        var delay = false
        if (!isShow) {
            btn_tools.disableIndicators()
            if (btn_tools.isShow) {
                btn_tools.toggle()
                delay = true
            }
        } else if (left_menu.isShow && !left_menu.isLocked) {
            // The expanded menu and an unlocked page panel do not share the screen.
            left_menu.isShow = false
        }
        if (delay)
            show_delay.restart()
        else
            showRightMenu(isShow)
    }

    function showRightMenu(show) {
        activated(show)
        var buttons = [btn_tools, btn_sound, btn_background, btn_show_gallery, btn_video, btn_text,
                       btn_camera, btn_qr, btn_link, btn_erase_all]
        for (var i = 0; i < buttons.length; ++i) {
            var button = buttons[i]
            button.slideY(show ? 0 : column.height - button.y - button.height, show ? 1 : 0, 10 - i)
        }
    }

    function getBackgroundButtonRect() {
        var p = btn_background.button_body.mapToGlobal(0, 0)
        return Qt.rect(p.x, p.y, btn_background.width, btn_background.height)
    }

    // Whether the point (in this item's coordinates) lies on one of the menu's visible controls.
    function isOverControl(item, x, y) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (!child.visible || child.opacity <= 0)
                continue
            var p = item.mapToItem(child, x, y)
            if (child.contains(p) && child.pressed !== undefined)
                return true
            if (isOverControl(child, p.x, p.y))
                return true
        }
        return false
    }

    width: column.width

    Timer {
        id: show_delay
        interval: 200
        onTriggered: right_menu.showRightMenu(right_menu.isShow)
    }

    ColumnLayout {
        id: column
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: getScaledValue(14)
        // Where the screen is too low for the whole column, it shrinks toward the right edge.
        transformOrigin: Item.Right
        scale: right_menu.height > 0 ? Math.min(1, right_menu.height / implicitHeight) : 1

        RightMenuTools {
            id: btn_tools
            objectName: "btn_tools"
            Layout.alignment: Qt.AlignRight
            iconSize: right_menu.iconSize
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked(button)
        }
        UIButtonText {
            id: btn_camera
            objectName: "btn_camera"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Камера"
            button_body.icon.source: "qrc:/files/right_menu/btn_camera.svg"
            button_body.opacity: 0
            onClicked: right_menu.cameraClicked()
        }
        Item {
            Layout.preferredHeight: getScaledValue(64)
            Layout.preferredWidth: 1
        }
        UIButtonText {
            id: btn_background
            objectName: "btn_background"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Фоны"
            button_body.icon.source: "qrc:/files/right_menu/tools/btn_background.svg"
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked("btn_background")
        }
        UIButtonText {
            id: btn_show_gallery
            objectName: "btn_show_gallery"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Библиотека"
            button_body.icon.source: "qrc:/files/right_menu/tools/btn_create_picture.svg"
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked("btn_show_gallery")
        }
        UIButtonText {
            id: btn_text
            objectName: "btn_text"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Текст"
            button_body.icon.source: "qrc:/files/right_menu/btn_text.svg"
            button_body.opacity: 0
            onClicked: right_menu.textClicked()
        }
        UIButtonText {
            id: btn_video
            objectName: "btn_video"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Видео"
            button_body.icon.source: "qrc:/files/right_menu/btn_video.svg"
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked("btn_video")
        }
        UIButtonText {
            id: btn_link
            objectName: "btn_link"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Ссылка"
            button_body.icon.source: "qrc:/files/right_menu/btn_link.svg"
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked("btn_link")
        }
        UIButtonText {
            id: btn_qr
            objectName: "btn_qr"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "QR"
            button_body.icon.source: "qrc:/files/right_menu/btn_QR.svg"
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked("btn_qr")
        }
        UIButtonText {
            id: btn_sound
            objectName: "btn_sound"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Озвучка"
            button_body.icon.source: "qrc:/files/right_menu/btn_sound.svg"
            button_body.opacity: 0
            onClicked: right_menu.rightMenuToolsClicked("btn_sound")
        }
        UIButtonText {
            id: btn_erase_all
            objectName: "btn_erase_all"
            Layout.alignment: Qt.AlignRight
            scale_factor: right_menu.iconSize / 64
            button_text.text: "Очистить"
            button_body.icon.source: "qrc:/files/right_menu/btn_erase_all.svg"
            button_body.opacity: 0
            onClicked: {
                erase_dialog.message.text = "Очистить все?"
                erase_dialog.open()
            }
        }
        RoundButton {
            id: btn_menu
            objectName: "btn_menu"
            Layout.alignment: Qt.AlignRight
            Layout.margins: getScaledValue(-16)
            Layout.preferredWidth: getScaledValue(64)
            Layout.preferredHeight: getScaledValue(64)
            padding: getScaledValue(16)
            enabled: right_menu.active
            opacity: enabled ? 1 : 0.5
            scale: pressed ? 0.9 : 1
            background: Item {}
            contentItem: Image {
                source: "qrc:/files/right_menu/btn_show_right_menu_body.svg"
                // The button's size less its padding; a size read from the picture itself would
                // feed back into the layout at scales other than 1.
                sourceSize: Qt.size(getScaledValue(64) - 2 * getScaledValue(16),
                                    getScaledValue(64) - 2 * getScaledValue(16))
                opacity: right_menu.isShow ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
            onClicked: {
                if (!right_menu.isShow)
                    right_menu.toggleState()
                else
                    right_menu.isLocked = !right_menu.isLocked
            }

            ToggleButton {
                id: lock_toggle
                objectName: "lockToggle"
                anchors.centerIn: parent
                width: getScaledValue(32)
                height: width
                first: "qrc:/files/right_menu/btn_lock_menu_off.svg"
                second: "qrc:/files/right_menu/btn_lock_menu_on.svg"
                checked: right_menu.isLocked
                // The press belongs to the menu button, which flips the lock.
                enabled: false
                opacity: right_menu.isShow ? 1 : 0
            }

            // The screen recorder's dot, over the lock so that it shows in both states: red while
            // recording, green while paused; a short beat, then a long rest.
            Rectangle {
                id: record_dot
                objectName: "recordDot"
                anchors.centerIn: parent
                z: 1
                width: getScaledValue(4)
                height: width
                radius: width / 2
                color: screenRecorder.isPaused ? "green" : "red"
                visible: screenRecorder.isRecording

                SequentialAnimation on scale {
                    running: record_dot.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 0.5; to: 1; duration: 200 }
                    PauseAnimation { duration: 200 }
                    NumberAnimation { from: 1; to: 0.5; duration: 100 }
                    PauseAnimation { duration: 1000 }
                }
            }
        }
    }

    DialogWindow {
        id: erase_dialog
        objectName: "eraseDialog"
        parent: Overlay.overlay
        onAccepted: right_menu.eraseAllClicked()
    }
}
