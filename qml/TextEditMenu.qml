import QtQuick 2.15
import QtQuick.Controls 2.15

// The copy, cut and paste menu of the text boxes. Copy and cut wait for selected text, paste for a
// clipboard that can be pasted; pasting goes through the formatting handler, which lets nothing of
// the clipboard's html load. Closing gives the keyboard back to the text area. Reaches
// `getScaledValue`.
Popup {
    id: menu

    // The text area it works on, and the DocumentHandler bound to it.
    property var textArea: null
    property var handler: null

    padding: 0
    opacity: 0
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Opens with its corner at a point of the text area.
    function openAt(x, y) {
        var p = textArea.mapToItem(menu.parent, x, y)
        menu.x = Math.round(p.x)
        menu.y = Math.round(p.y)
        menu.open()
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
    onClosed: {
        if (textArea)
            textArea.forceActiveFocus()
    }

    background: Rectangle { color: "white"; border.color: "#9DB2B2"; radius: 16 }

    Column {
        topPadding: 8
        bottomPadding: 8
        Repeater {
            model: [
                { label: "Копировать", icon: "qrc:/files/gallery/btn_copy.svg", action: "copy" },
                { label: "Вырезать", icon: "qrc:/files/gallery/btn_cut.svg", action: "cut" },
                { label: "Вставить", icon: "qrc:/files/gallery/btn_paste.svg", action: "paste" }
            ]
            delegate: ItemDelegate {
                objectName: "text_menu_" + modelData.action
                width: getScaledValue(180)
                enabled: menu.textArea !== null && (modelData.action === "paste" ? menu.textArea.canPaste
                                                                                  : menu.textArea.selectedText.length > 0)
                opacity: enabled ? 1 : 0.5
                background: null
                icon.source: modelData.icon
                icon.color: "transparent"
                text: modelData.label
                font.family: "Calibri"
                font.pointSize: getScaledValue(11)
                palette.buttonText: "#737373"
                palette.text: "#737373"
                palette.windowText: "#737373"
                onClicked: {
                    if (modelData.action === "copy")
                        menu.textArea.copy()
                    else if (modelData.action === "cut")
                        menu.textArea.cut()
                    else
                        menu.handler.paste()
                    menu.close()
                }
            }
        }
    }
}
