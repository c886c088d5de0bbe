import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import TextFormatting 1.0
import ColorWheel 1.0

// The rich-text editor over the spread. It lies in the page area, so its coordinates are the
// canvas's. Reaches `paint_canvas`, `left_menu`, `clipboardObserver`, `appFonts`, `utils` and
// `getScaledValue` in the editor screen.
Item {
    id: text_window_root
    objectName: "text_window"
    anchors.fill: parent
    visible: opacity > 0
    opacity: 0

    property string layerId: ""
    property string oldLayerId: ""
    property bool wasModified: false
    readonly property var paletteColors: ["white", "blue", "#ffc000", "yellow", "green", "red", "black",
                                          "#c351d0", "#059e8f", "#00b0f0", "#966423", "#9e2525"]
    readonly property var fontSizes: [17, 24, 36, 48, 60, 72, 84, 96]
    readonly property bool hasSelection: document.selectionStart !== document.selectionEnd
    // The main window in this item's coordinates, measured whenever the window opens: the outside
    // press and the toolbar's dragging reach over all of it, not only the page area.
    property rect mainWindowArea: Qt.rect(0, 0, 0, 0)
    // The part of the main window, in the window's coordinates, that the toolbar and the colour
    // palette may take: what the panels and bars lying above this window leave free. Empty: all of it.
    property rect toolArea: Qt.rect(0, 0, 0, 0)
    // The same in this item's coordinates.
    readonly property rect localToolArea: toolArea.width > 0 && toolArea.height > 0
                                          ? Qt.rect(mainWindowArea.x + toolArea.x, mainWindowArea.y + toolArea.y,
                                                    toolArea.width, toolArea.height)
                                          : mainWindowArea

    onLocalToolAreaChanged: {
        if (visible) {
            keepInToolArea(toolbar)
            keepInToolArea(text_palette)
        }
    }

    function keepInToolArea(item) {
        var a = localToolArea
        item.x = Math.max(a.x, Math.min(item.x, a.x + a.width - item.width))
        item.y = Math.max(a.y, Math.min(item.y, a.y + a.height - item.height))
    }

    Behavior on opacity { NumberAnimation { duration: 200 } }

    function measureMainWindow() {
        var origin = mapFromItem(null, 0, 0)
        var window = text_window_root.Window
        mainWindowArea = Qt.rect(origin.x, origin.y, window.width > 0 ? window.width : width,
                                 window.height > 0 ? window.height : height)
    }

    // Starts a new text. An edit still open is committed first, as a press outside would.
    function show() {
        if (text_window_root.visible)
            finishEdit()
        measureMainWindow()
        text_palette.visible = false
        text_box.state = ""
        text_box.rotation = 0
        textArea.text = ""
        layerId = ""
        wasModified = false
        toolbar.x = Math.round(width / 2 - toolbar.width / 2)
        text_box.width = toolbar.width
        text_box.height = getScaledValue(500)
        toolbar.y = height / 2 - toolbar.height / 2 - text_box.height / 2
        opacity = 1
        textArea.forceActiveFocus()
        border_canvas.requestPaint()
    }

    // Opens an existing text layer for editing.
    function editLayer(text, id, size, rotation, contentY) {
        measureMainWindow()
        text_palette.visible = false
        opacity = 1
        textArea.text = text
        layerId = id
        wasModified = false
        text_box.state = "edit"
        text_box.x = size.x
        text_box.y = size.y
        text_box.width = Math.max(100, size.width)
        text_box.height = Math.max(100, size.height)
        placeToolbar(size, rotation)
        if (text_box.y + text_box.height > height)
            text_box.height = Math.max(100, height - text_box.y)
        // Restoring a scroll offset counts as a scroll: such a layer is rendered anew on commit.
        flickable.contentY = contentY
        // Taking the focus makes the input method report a change of the contents when it starts on
        // a document, though nothing in it changed: only a real change counts.
        var restored = wasModified
        var html = document.getTextAsHtml()
        textArea.forceActiveFocus()
        if (document.getTextAsHtml() === html)
            wasModified = restored
        border_canvas.requestPaint()
    }

    // The toolbar sits above the box's corner that the layer's rotation turned to the top, inside
    // the main window.
    function placeToolbar(size, rotation) {
        var cornerX = size.x
        var cornerY = size.y
        if (rotation > 90 && rotation < 180) {
            cornerY = size.y + size.height
        } else if (rotation > 180 && rotation < 270) {
            cornerX = size.x + size.width
            cornerY = size.y + size.height
        } else if (rotation > -90 && rotation < 0) {
            cornerX = size.x + size.width
        }
        var area = localToolArea
        var ty = cornerY - toolbar.height - 10
        if (ty < area.y || ty > area.y + area.height - toolbar.height) {
            toolbar.x = Math.round(area.x + area.width / 2 - toolbar.width / 2)
            toolbar.y = Math.round(area.y + area.height / 2 - toolbar.height / 2)
        } else {
            toolbar.x = Math.max(area.x, Math.min(cornerX, area.x + area.width - toolbar.width))
            toolbar.y = ty
        }
    }

    // Whole pixels, rounded up: a box narrower than its text by a fraction of a pixel would wrap
    // the text anew when the layer is opened again or re-rendered.
    function getTextAreaRect() {
        return Qt.rect(text_box.x, text_box.y, Math.max(100, Math.ceil(textArea.contentWidth)),
                       Math.max(100, Math.min(text_box.height, Math.ceil(textArea.contentHeight))))
    }

    // Commits the edit (with changes) or gives the hidden layer back (without).
    function finishEdit() {
        if (textArea.length > 0 || layerId !== "") {
            var offset = Math.round(flickable.contentY)
            var html = document.getTextAsHtml()
            var modified = wasModified
            textArea.deselect()
            textArea.focus = false
            flickable.contentY = offset
            // Losing the focus makes the input method commit what it holds, which reports a change of
            // the contents even when there was nothing to commit; only a real change counts, and the
            // restored offset is no scroll of the user's.
            if (document.getTextAsHtml() !== html)
                modified = true
            if (modified) {
                oldLayerId = layerId
                paint_canvas.addTextLayer(document.getTextAsHtml(), textArea.textDocument, getTextAreaRect(),
                                          oldLayerId, flickable.contentY)
                wasModified = false
            } else if (layerId !== "") {
                paint_canvas.showTextLayer(layerId)
            }
        }
        layerId = ""
        paint_canvas.forceActiveFocus()
    }

    function hideAndFinish() {
        text_palette.visible = false
        opacity = 0
        finishEdit()
    }

    Connections {
        target: paint_canvas
        function onShowTextWindow(text, id, size, rotation, contentY) {
            text_window_root.editLayer(text, id, size, rotation, contentY)
        }
    }

    Connections {
        target: typeof left_menu !== "undefined" ? left_menu : null
        function onStartedWorkWithSlide() {
            if (text_window_root.opacity > 0)
                text_window_root.hideAndFinish()
        }
    }

    DocumentHandler {
        id: document
        document: textArea.textDocument
        cursorPosition: textArea.cursorPosition
        selectionStart: textArea.selectionStart
        selectionEnd: textArea.selectionEnd
        onDocumentChanged: setDefaultFont(appFonts[0], 24)
        onContentsChanged: text_window_root.wasModified = true
    }

    // A click anywhere outside the toolbar and the text box ends the edit.
    MouseArea {
        objectName: "text_window_outside"
        x: text_window_root.mainWindowArea.x
        y: text_window_root.mainWindowArea.y
        width: text_window_root.mainWindowArea.width
        height: text_window_root.mainWindowArea.height
        onClicked: text_window_root.hideAndFinish()
    }

    Item {
        id: text_box
        objectName: "text_window_box"
        x: toolbar.x
        y: toolbar.y + toolbar.height + 10
        width: 100
        height: 100
        states: State {
            name: "edit"
            PropertyChanges { target: text_box; x: text_box.x; y: text_box.y }
        }

        Canvas {
            id: border_canvas
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = 2
                ctx.strokeStyle = "#9DB2B2"
                ctx.setLineDash([3, 3])
                ctx.strokeRect(2, 2, width - 4, height - 4)
            }
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
        }

        Flickable {
            id: flickable
            anchors.fill: parent
            flickableDirection: Flickable.VerticalFlick
            clip: true
            contentWidth: width
            contentHeight: textArea.implicitHeight
            ScrollBar.vertical: ScrollBar { policy: flickable.contentHeight > flickable.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            onContentYChanged: {
                var rounded = Math.round(contentY)
                if (rounded !== contentY)
                    contentY = rounded
                text_window_root.wasModified = true
            }

            TextArea.flickable: TextArea {
                id: textArea
                objectName: "text_window_area"
                textFormat: TextEdit.RichText
                wrapMode: TextArea.Wrap
                textMargin: 10
                // Each side by name: the style's own left padding would otherwise narrow the text by
                // a few pixels against the box, the layer and the text generator.
                padding: 0
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                color: "black"
                selectionColor: "#0078d7"
                selectedTextColor: "#ffffff"
                selectByMouse: true
                persistentSelection: true
                background: null
                onPressed: clipboardObserver.clearFormatingText()
                onPressAndHold: context_menu.openAt(event.x, event.y)
                Keys.onPressed: {
                    if (event.matches(StandardKey.Paste)) {
                        document.paste()
                        event.accepted = true
                    }
                }

                // The right button opens the menu where it is released; the left passes to the text.
                // The middle button is kept from the text area, whose paste of the X11 selection would
                // load whatever the selection's html names.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton | Qt.MiddleButton
                    onReleased: {
                        if (mouse.button === Qt.RightButton)
                            context_menu.openAt(mouse.x, mouse.y)
                    }
                }
            }
        }

        TextEditMenu {
            id: context_menu
            parent: text_window_root
            textArea: textArea
            handler: document
        }

        Image {
            id: resize_handle
            objectName: "text_window_resize"
            source: "qrc:/files/btn_window_size_left.svg"
            width: getScaledValue(32)
            height: getScaledValue(32)
            rotation: -90
            x: parent.width - width / 2
            y: parent.height - height / 2
            opacity: resize_area.containsMouse ? 1 : 0.5
            MouseArea {
                id: resize_area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.SizeFDiagCursor
                onPositionChanged: {
                    if (!pressed)
                        return
                    var p = mapToItem(text_window_root, mouse.x, mouse.y)
                    p.x = Math.min(p.x, paint_canvas.width)
                    p.y = Math.min(p.y, paint_canvas.height)
                    text_box.width = Math.max(100, p.x - text_box.x)
                    text_box.height = Math.max(100, p.y - text_box.y)
                }
                onReleased: text_window_root.wasModified = true
            }
        }
    }

    Rectangle {
        id: toolbar
        objectName: "text_window_toolbar"
        width: getScaledValue(710)
        height: getScaledValue(60)
        color: "white"
        border.color: "#9DB2B2"
        border.width: 1
        radius: getScaledValue(10)

        MouseArea {
            anchors.fill: parent
            drag.target: toolbar
            drag.minimumX: text_window_root.localToolArea.x
            drag.minimumY: text_window_root.localToolArea.y
            drag.maximumX: text_window_root.localToolArea.x + text_window_root.localToolArea.width - toolbar.width
            drag.maximumY: text_window_root.localToolArea.y + text_window_root.localToolArea.height - toolbar.height
        }

        Row {
            anchors.fill: parent
            anchors.margins: getScaledValue(10)
            spacing: getScaledValue(5)

            ComboBox {
                id: font_family
                objectName: "text_window_family"
                width: Math.min(getScaledValue(180), implicitWidth)
                height: parent.height
                enabled: text_window_root.hasSelection
                opacity: enabled ? 1 : 0.5
                model: appFonts
                font.family: "Calibri"
                font.pointSize: getScaledValue(14)
                currentIndex: Math.max(0, appFonts.indexOf(document.fontFamily))
                indicator: Image {
                    x: font_family.width - width - 4
                    y: (font_family.height - height) / 2
                    source: "qrc:/files/text_menu/arrow_down.svg"
                }
                popup.height: 300
                delegate: ItemDelegate {
                    width: font_family.width
                    contentItem: Text { text: modelData; color: "#737373"; font.family: modelData }
                }
                onActivated: {
                    document.fontFamily = appFonts[index]
                    textArea.forceActiveFocus()
                }
            }

            ComboBox {
                id: font_size
                objectName: "text_window_size"
                width: getScaledValue(90)
                height: parent.height
                enabled: text_window_root.hasSelection
                opacity: enabled ? 1 : 0.5
                model: text_window_root.fontSizes
                // The field takes exactly what is typed: no completion from the list (a typed 4
                // must not become 48).
                contentItem: TextField {
                    id: size_field
                    objectName: "text_window_size_field"
                    text: document.fontSize
                    padding: 4
                    selectByMouse: true
                    background: null
                    validator: RegExpValidator { regExp: /^([5-9]|[1-9][0-9])$/ }
                    onAccepted: {
                        document.fontSize = parseInt(text)
                        textArea.forceActiveFocus()
                    }
                }
                onActivated: {
                    document.fontSize = text_window_root.fontSizes[index]
                    textArea.forceActiveFocus()
                }
            }

            Repeater {
                model: [{ "letter": "Ж", "prop": "bold" }, { "letter": "К", "prop": "italic" },
                        { "letter": "Ч", "prop": "underline" }]
                delegate: Rectangle {
                    objectName: "text_window_" + modelData.prop
                    width: getScaledValue(30)
                    height: getScaledValue(30)
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: text_window_root.hasSelection
                    opacity: enabled ? 1 : 0.5
                    border.width: document[modelData.prop] ? 1 : 0
                    border.color: "#9DB2B2"
                    Text {
                        anchors.centerIn: parent
                        text: modelData.letter
                        font.family: "Calibri"
                        font.pointSize: getScaledValue(18)
                        font.bold: modelData.prop === "bold"
                        font.italic: modelData.prop === "italic"
                        font.underline: modelData.prop === "underline"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            document[modelData.prop] = !document[modelData.prop]
                            textArea.forceActiveFocus()
                        }
                    }
                }
            }

            Text {
                text: "Цвет:"
                anchors.verticalCenter: parent.verticalCenter
                font.family: "Calibri"
                font.pointSize: getScaledValue(14)
                opacity: text_window_root.hasSelection ? 1 : 0.5
            }

            Rectangle {
                id: color_button
                objectName: "text_window_color"
                width: getScaledValue(30)
                height: getScaledValue(30)
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: document.textColor
                border.color: "#aaaaaa"
                enabled: text_window_root.hasSelection
                opacity: enabled ? 1 : 0.5
                scale: color_area.pressed ? 0.9 : 1
                MouseArea {
                    id: color_area
                    anchors.fill: parent
                    onClicked: {
                        text_palette.visible = !text_palette.visible
                        if (text_palette.visible) {
                            text_wheel.setColor(document.textColor)
                            text_palette.x = Math.round(toolbar.x + getScaledValue(324))
                            text_palette.y = Math.round(text_box.y + getScaledValue(14))
                            keepInToolArea(text_palette)
                        }
                        textArea.forceActiveFocus()
                    }
                }
            }

            Repeater {
                model: [{ "icon": "align_left", "value": Qt.AlignLeft }, { "icon": "align_center", "value": Qt.AlignHCenter },
                        { "icon": "align_right", "value": Qt.AlignRight }, { "icon": "align_justify", "value": Qt.AlignJustify }]
                delegate: Rectangle {
                    objectName: "text_window_" + modelData.icon
                    width: getScaledValue(40)
                    height: getScaledValue(40)
                    anchors.verticalCenter: parent.verticalCenter
                    color: document.alignment === modelData.value ? "#e6eeee" : "white"
                    radius: 4
                    Image {
                        anchors.fill: parent
                        source: "qrc:/files/text_menu/" + modelData.icon + ".svg"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            document.alignment = modelData.value
                            if (typeof utils !== "undefined" && utils.getEnabledVirtualKeyboard())
                                textArea.redo()
                            textArea.forceActiveFocus()
                        }
                    }
                }
            }

            Image {
                source: "qrc:/files/text_menu/nav.svg"
                width: getScaledValue(32)
                height: getScaledValue(32)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The colour choice: a colour wheel over the twelve colours. A pick on the wheel sets the text
    // colour; a colour button puts its colour on the wheel and announces it as the wheel would.
    Image {
        id: text_palette
        objectName: "text_window_palette"
        visible: false
        width: getScaledValue(222)
        height: getScaledValue(400)
        source: "qrc:/files/palette/color_pallete_body.svg"
        sourceSize: Qt.size(width, height)

        MouseArea {
            width: parent.width
            height: parent.height / 2
            drag.target: text_palette
            drag.minimumX: text_window_root.localToolArea.x
            drag.minimumY: text_window_root.localToolArea.y
            drag.maximumX: text_window_root.localToolArea.x + text_window_root.localToolArea.width - text_palette.width
            drag.maximumY: text_window_root.localToolArea.y + text_window_root.localToolArea.height - text_palette.height
        }

        Text {
            objectName: "text_window_palette_close"
            text: "✕"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: getScaledValue(8)
            font.pointSize: getScaledValue(14)
            MouseArea { anchors.fill: parent; onClicked: text_palette.visible = false }
        }

        // The wheel keeps the arithmetic of its own size and is shown scaled into the palette's width,
        // as on the drawing palette.
        Item {
            id: text_wheel_area
            width: Math.round(text_palette.width * 0.8)
            height: width
            y: getScaledValue(40)
            anchors.horizontalCenter: parent.horizontalCenter

            ColorWheel {
                id: text_wheel
                objectName: "text_window_wheel"
                width: getScaledValue(280)
                height: width
                anchors.centerIn: parent
                scale: text_wheel_area.width / width
                Component.onCompleted: setColor("black")
                onColorChanged: document.textColor = color
            }
        }

        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: getScaledValue(20)
            columns: 6
            spacing: getScaledValue(10)
            Repeater {
                model: text_window_root.paletteColors
                delegate: Rectangle {
                    objectName: "text_window_swatch_" + index
                    width: getScaledValue(25)
                    height: getScaledValue(25)
                    radius: width / 2
                    color: modelData
                    border.color: "#aaaaaa"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            text_wheel.setColor(modelData)
                            text_wheel.colorChanged(text_wheel.color)
                            textArea.forceActiveFocus()
                        }
                    }
                }
            }
        }
    }
}
