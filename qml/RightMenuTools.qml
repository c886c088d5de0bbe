import QtQuick 2.12

// The "Меню" entry of the right menu: eight tool buttons that fly out to its left, one after the
// other, and fly back under it.
Item {
    id: root

    property bool isShow: false
    property real iconSize: getScaledValue(60)
    // States shown by the rings of the four check entries.
    property bool numberingChecked: false
    property bool exitChecked: false
    property bool gridChecked: false
    property bool keyboardChecked: false
    property alias menu_button: menu_button
    property alias button_body: menu_button.button_body
    signal clicked(var button)

    readonly property var entries: [
        { name: "btn_num", label: "Нумерация", icon: "enable_num_btn.svg" },
        { name: "btn_enable_exit", label: "Выход", icon: "enable_close_btn.svg" },
        { name: "btn_palette", label: "Рисовать", icon: "btn_paint.svg" },
        { name: "btn_browser", label: "Интернет", icon: "btn_show_browser.svg" },
        { name: "btn_scissors", label: "Вырезать", icon: "btn_scissors.svg" },
        { name: "btn_grid", label: "Сетка", icon: "btn_grid.svg" },
        { name: "btn_keyboard", label: "Клавиатура", icon: "btn_keyboard.svg" },
        { name: "btn_printer", label: "Печать", icon: "btn_printer.svg" }
    ]

    function checkState(name) {
        switch (name) {
        case "btn_num": return numberingChecked
        case "btn_enable_exit": return exitChecked
        case "btn_grid": return gridChecked
        case "btn_keyboard": return keyboardChecked
        }
        return undefined
    }

    // Hides the ring of every entry that is not a check entry.
    function disableIndicators() {
        for (var i = 0; i < entry_repeater.count; ++i) {
            var entry = entry_repeater.itemAt(i)
            if (!entry.isCheck)
                entry.ringShown = false
        }
    }

    // A press on "Меню". The entries' places and opacity follow `isShow`; their pauses are set
    // first, so that they fly one after the other.
    function toggle() {
        for (var i = 0; i < entry_repeater.count; ++i)
            entry_repeater.itemAt(i).anim_index = isShow ? i : entries.length - i
        isShow = !isShow
    }

    function slideY(y, opacity, index) {
        menu_button.slideY(y, opacity, index)
    }

    width: row.width
    height: row.height

    Row {
        id: row
        spacing: getScaledValue(10)

        Repeater {
            id: entry_repeater
            model: root.entries

            Item {
                id: entry

                readonly property string name: modelData.name
                readonly property bool isCheck: root.checkState(name) !== undefined
                property alias button: entry_button
                property int anim_index: 0
                // Folded: under the "Меню" button.
                readonly property real offset: root.isShow ? 0 : (root.entries.length - index) * (root.iconSize + row.spacing)
                // The ring of an entry that is not a check entry.
                property bool ringShown: false

                objectName: name
                width: root.iconSize
                height: entry_button.height

                UIButtonText {
                    id: entry_button
                    x: entry.offset
                    scale_factor: root.iconSize / 64
                    button_text.text: modelData.label
                    button_body.icon.source: "qrc:/files/right_menu/tools/" + modelData.icon
                    button_body.opacity: root.isShow ? 1 : 0
                    onClicked: root.clicked(entry.name)

                    Behavior on x {
                        SequentialAnimation {
                            PauseAnimation { duration: entry.anim_index * 10 }
                            NumberAnimation { duration: 100 - entry.anim_index * 4 }
                        }
                    }

                    Rectangle {
                        objectName: "ring"
                        anchors.centerIn: entry_button.button_body
                        width: entry_button.width + 8
                        height: width
                        radius: width / 2
                        color: "transparent"
                        border.width: 2
                        border.color: "#5ab039"
                        opacity: entry_button.button_body.opacity
                        visible: (entry.isCheck ? root.checkState(entry.name) : entry.ringShown) && opacity > 0
                    }
                }
            }
        }

        UIButtonText {
            id: menu_button
            objectName: "btn_tools_menu"
            scale_factor: root.iconSize / 64
            button_text.text: "Меню"
            button_body.icon.source: "qrc:/files/right_menu/btn_tools.svg"
            onClicked: root.toggle()
        }
    }
}
