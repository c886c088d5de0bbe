import QtQuick 2.15
import QtQuick.Controls 2.15
import TextFormatting 1.0

// A full-window entry for one line of rich text over the spread: the QR and link windows. What the
// user typed goes to `accept(html)` when the edit finishes: on a click outside the box, or when the
// spread is about to change, so the entry lands on the spread it was typed for. Text that `accept`
// refuses stays in the box, so it can be corrected. Reaches `left_menu`, `appFonts` and
// `getScaledValue`.
Item {
    id: entryWindow
    anchors.fill: parent
    opacity: 0
    visible: opacity > 0

    // Takes the rich text of a finished edit; false when it is refused and stays to be corrected.
    property var accept: function (html) { return true }
    // What to type, shown in the empty box.
    property string hint: ""

    property alias textArea: textArea
    property alias textBox: textBox

    Behavior on opacity { NumberAnimation { duration: 200 } }

    function show() {
        textBox.rotation = 0
        textBox.state = ""
        textArea.text = ""
        textBox.width = getScaledValue(710)
        textBox.height = getScaledValue(64)
        textBox.x = Math.round(entryWindow.width / 2 - getScaledValue(710) / 2)
        textBox.y = entryWindow.height / 2 - getScaledValue(60) / 2 - textBox.height / 2
        entryWindow.opacity = 1
        textArea.forceActiveFocus()
        border.requestPaint()
    }

    function hide() {
        entryWindow.opacity = 0
        contextMenu.close()
    }

    function finishEdit() {
        textArea.deselect()
        textArea.focus = false
        if (!entryWindow.accept(textArea.text)) {
            entryWindow.opacity = 1
            textArea.forceActiveFocus()
            return
        }
        textArea.text = ""
    }

    Connections {
        target: left_menu
        function onStartedWorkWithSlide() {
            if (entryWindow.opacity > 0) {
                entryWindow.hide()
                entryWindow.finishEdit()
            }
        }
    }

    // Behind the box, over the whole screen: a click outside finishes the edit.
    MouseArea {
        anchors.fill: parent
        enabled: entryWindow.opacity === 1
        onClicked: {
            entryWindow.hide()
            entryWindow.finishEdit()
        }
    }

    Rectangle {
        id: textBox
        color: "white"

        Canvas {
            id: border
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = 2
                ctx.strokeStyle = "#9DB2B2"
                ctx.setLineDash([3, 3])
                ctx.strokeRect(ctx.lineWidth, ctx.lineWidth, width - 2 * ctx.lineWidth, height - 2 * ctx.lineWidth)
            }
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
        }

        MouseArea {
            anchors.fill: parent // clicks on the box stay in it
        }

        ScrollView {
            id: scroll
            anchors.fill: parent
            clip: true
            ScrollBar.vertical.policy: textArea.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

            TextArea {
                id: textArea
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                textMargin: 15
                selectByMouse: true
                persistentSelection: true
                selectionColor: "#0078d7"
                selectedTextColor: "#ffffff"
                background: null
                Keys.onPressed: {
                    if (event.matches(StandardKey.Paste)) {
                        document.paste()
                        event.accepted = true
                    }
                }

                onPressAndHold: contextMenu.openAt(event.x, event.y)

                // The hint where the first typed letter will stand, in the text's own font.
                Text {
                    objectName: "hint"
                    x: textArea.leftPadding + textArea.textMargin
                    y: textArea.topPadding + textArea.textMargin
                    visible: textArea.length === 0 && textArea.preeditText === ""
                    text: entryWindow.hint
                    color: "#9DB2B2"
                    font.family: appFonts[0]
                    font.pointSize: 12
                }

                // The middle button is kept from the text area, whose paste of the X11 selection would
                // load whatever the selection's html names.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton | Qt.LeftButton | Qt.MiddleButton
                    propagateComposedEvents: true
                    // No cursor of its own: a MouseArea's arrow would hide the cursors beneath, even while it
                    // takes no presses.
                    cursorShape: undefined
                    onPressed: {
                        if (mouse.button === Qt.LeftButton) {
                            if (contextMenu.opened)
                                contextMenu.close()
                            mouse.accepted = false
                        }
                    }
                    onReleased: {
                        if (mouse.button === Qt.RightButton)
                            contextMenu.openAt(mouse.x, mouse.y)
                    }
                }
            }
        }

        DocumentHandler {
            id: document
            document: textArea.textDocument
            cursorPosition: textArea.cursorPosition
            selectionStart: textArea.selectionStart
            selectionEnd: textArea.selectionEnd
            onDocumentChanged: setDefaultFont(appFonts[0], 12)
            Component.onCompleted: setDefaultFont(appFonts[0], 12)
        }

        Row {
            anchors.bottom: parent.top
            anchors.right: parent.right
            spacing: getScaledValue(6)

            EntryButton {
                objectName: "pasteButton"
                icon: "qrc:/files/gallery/btn_copy.svg"
                onClicked: {
                    document.paste()
                    textArea.forceActiveFocus()
                }
            }
            EntryButton {
                objectName: "closeButton"
                icon: "qrc:/files/gallery/btn_delete.svg"
                transparent: true
                onClicked: {
                    textArea.text = ""
                    entryWindow.hide()
                    entryWindow.finishEdit()
                }
            }
        }
    }

    TextEditMenu {
        id: contextMenu
        parent: entryWindow
        textArea: textArea
        handler: document
    }
}
