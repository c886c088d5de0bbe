import QtQuick 2.12
import QtQuick.Controls 2.12

// The address field's menu: copy, cut, paste and clear, each enabled only when it can act.
Popup {
    id: menu
    property Item field

    function popupAt(px, py) {
        var p = field.mapToItem(parent, px, py)
        x = p.x
        y = p.y
        open()
    }

    padding: getScaledValue(8)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
    onClosed: field.forceActiveFocus()
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
    background: Rectangle {
        radius: getScaledValue(10)
        border.color: "#9DB2B2"
    }

    contentItem: Row {
        spacing: getScaledValue(10)
        Repeater {
            model: [
                { label: "Копировать", icon: "qrc:/files/context_menu/btn_copy.svg", action: "copy" },
                { label: "Вырезать", icon: "qrc:/files/context_menu/btn_cut.svg", action: "cut" },
                { label: "Вставить", icon: "qrc:/files/context_menu/btn_paste.svg", action: "paste" },
                { label: "Очистить всё", icon: "qrc:/files/context_menu/btn_clear.svg", action: "clear" }
            ]
            delegate: Column {
                objectName: "menuEntry_" + modelData.action
                spacing: getScaledValue(3)
                enabled: {
                    if (!menu.field)
                        return false
                    switch (modelData.action) {
                    case "copy":
                    case "cut": return menu.field.selectedText.length > 0
                    case "paste": return menu.field.canPaste
                    default: return menu.field.text.length > 0
                    }
                }
                opacity: enabled ? 1 : 0.5

                IconButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: getScaledValue(45)
                    icon: modelData.icon
                    opacity: 1
                    onClicked: {
                        switch (modelData.action) {
                        case "copy": menu.field.copy(); break
                        case "cut": menu.field.cut(); break
                        case "paste": menu.field.paste(); break
                        default: menu.field.clear()
                        }
                        menu.close()
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.label
                    color: "#737373"
                    font.family: "Calibri"
                    font.pixelSize: getScaledValue(12)
                }
            }
        }
    }
}
