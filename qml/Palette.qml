import QtQuick 2.15
import QtQuick.Controls 2.15
import ColorWheel 1.0

// The floating drawing panel. It holds the drawing state (tool, brush, size, opacity, colour, shape);
// the editor screen binds the canvas to it. The canvas is reached as `paint_canvas`, the editor
// screen's scale as `getScaledValue`.
Item {
    id: root

    property string activeTool: "brush"
    // The last of "brush" and "pencil" chosen: where the quick colours return to.
    property string lastPaintTool: "brush"
    property string paletteBrushType: "pen"
    property alias brushSize: size_slider.value
    property alias brushOpacity: opacity_slider.value
    property color paletteColor: Qt.rgba(wheel.color.r, wheel.color.g, wheel.color.b, brushOpacity)
    property bool filledShape: false
    property bool recognizeShapeMode: false
    // The URL of the chosen shape icon.
    property string selectedShape: ""
    property real eraserSize: 60
    // Size and opacity remembered per tool and brush type.
    property var paintToolsProperties: ({})
    readonly property bool shapesPanelVisible: shapes_panel.state === "show"
    readonly property bool brushesPanelVisible: brushes_panel.state === "show"
    // The right edge of whatever shows: the body, or the panel that slides out beyond it (a hidden
    // panel's edge lies under the body).
    readonly property real outerEdge: Math.max(width, brushes_panel.x + brushes_panel.width,
                                               shapes_panel.x + shapes_panel.width)

    width: getScaledValue(277)
    height: getScaledValue(500)
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    function show() {
        x = Math.floor(parent.width / 2 - width / 2 - width)
        y = Math.floor(parent.height / 2 - height / 2)
        opacity = 1
    }

    function hide() {
        opacity = 0
    }

    function showShapesPanel() {
        shapes_panel.state = "show"
        if (brushes_panel.state === "show")
            brushes_panel.state = "hide"
    }

    function showBrushesPanel() {
        brushes_panel.state = "show"
        if (shapes_panel.state === "show")
            shapes_panel.state = "hide"
    }

    function setColor(newColor) {
        wheel.setColor(newColor)
        // The wheel announces nothing for a colour set from outside; everything bound to it follows.
        wheel.colorChanged(wheel.color)
    }

    function activateBrush(type) {
        for (var i = 0; i < brushes_model.count; ++i) {
            if (brushes_model.get(i).type === type) {
                chooseBrush(i)
                return
            }
        }
    }

    function setShape(shape) {
        selectedShape = shape
    }

    function setBrushSize(value) {
        size_slider.value = value
    }

    function setTool(tool) {
        // The tool changes before the eraser's full opacity is set, so the tool being left keeps the
        // opacity it had.
        activeTool = tool
        if (tool === "eraser")
            opacity_slider.value = 1
        var memory = paintToolsProperties
        if (tool === "pencil") {
            opacity_slider.value = memory["pencil"].opacity
            size_slider.value = memory["pencil"].size
        } else if (tool === "brush") {
            opacity_slider.value = memory[paletteBrushType].opacity
            size_slider.value = memory[paletteBrushType].size
        } else if (tool === "fill") {
            opacity_slider.value = memory["fill"].opacity
        } else if (tool === "eraser") {
            size_slider.value = eraserSize
        }
        if (tool !== "shape_ai" && recognizeShapeMode)
            recognizeShapeMode = false
        if (tool === "brush" || tool === "pencil")
            lastPaintTool = tool
    }

    function chooseBrush(index) {
        var brush = brushes_model.get(index)
        paletteBrushType = brush.type
        setTool("brush")
        paint_canvas.setBrushFromFile(brush.file, brush.minSize, brush.maxSize)
    }

    function remember(key, field, value) {
        if (paintToolsProperties[key] === undefined)
            paintToolsProperties[key] = {}
        paintToolsProperties[key][field] = value
    }

    onBrushSizeChanged: {
        if (activeTool === "pencil")
            remember("pencil", "size", brushSize)
        else if (activeTool === "brush")
            remember(paletteBrushType, "size", brushSize)
        else if (activeTool === "eraser")
            eraserSize = brushSize
    }

    onBrushOpacityChanged: {
        if (activeTool === "pencil")
            remember("pencil", "opacity", brushOpacity)
        else if (activeTool === "brush")
            remember(paletteBrushType, "opacity", brushOpacity)
        else if (activeTool === "fill")
            remember("fill", "opacity", brushOpacity)
    }

    onVisibleChanged: {
        if (!visible) {
            shapes_panel.state = "hide"
            brushes_panel.state = "hide"
        }
    }

    Component.onCompleted: {
        var memory = {}
        for (var i = 0; i < brushes_model.count; ++i)
            memory[brushes_model.get(i).type] = { size: 1, opacity: 1 }
        memory["pencil"] = { size: 1, opacity: 1 }
        memory["fill"] = { opacity: 1 }
        memory["pen"].size = 50
        memory["marker"].size = 30
        memory["marker"].opacity = 0.6
        paintToolsProperties = memory
    }

    Binding {
        target: paint_canvas
        property: "lineWidth"
        value: line_slider.value
    }

    Connections {
        target: paint_canvas
        function onSelectionModeChanged(mode) {
            if (mode)
                root.recognizeShapeMode = false
        }
    }

    BrushesModel { id: brushes_model }
    ShapesModel { id: shapes_model }

    // A round button showing a picture, shrunk while pressed. It takes left and right presses inside
    // its circle, so that none reaches the page beneath, and acts on left clicks only; a press on the
    // corners outside the circle goes on to what lies beneath.
    component PictureButton: Image {
        id: button
        signal clicked()
        property bool swallowOnly: false
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(width, height)
        scale: button_area.pressed ? 0.9 : 1
        MouseArea {
            id: button_area
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: {
                var dx = mouse.x - width / 2
                var dy = mouse.y - height / 2
                mouse.accepted = dx * dx + dy * dy <= width * width / 4
            }
            onClicked: {
                if (mouse.button === Qt.LeftButton && !button.swallowOnly)
                    button.clicked()
            }
        }
    }

    component PanelLabel: Text {
        font.family: "Calibri"
        font.pointSize: 8
        color: "#737373"
        wrapMode: Text.WordWrap
    }

    // The side panels lie behind the body and slide out to its right.
    component SidePanel: Rectangle {
        id: panel
        height: root.height
        border.color: "#dfe0e0"
        visible: opacity > 0
        state: "hide"
        states: [
            State {
                name: "show"
                PropertyChanges { target: panel; x: root.width - getScaledValue(30); opacity: 1 }
            },
            State {
                name: "hide"
                PropertyChanges { target: panel; x: root.width - panel.width - getScaledValue(30); opacity: 0 }
            }
        ]
        transitions: Transition {
            NumberAnimation { properties: "x,opacity"; duration: 200 }
        }
        // Presses on the panel never reach the canvas.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
        }
    }

    SidePanel {
        id: brushes_panel
        objectName: "brushesPanel"
        width: getScaledValue(200)

        // Past the part that lies under the body and the redo button on its edge.
        Grid {
            x: getScaledValue(64)
            y: getScaledValue(6)
            columns: 2
            spacing: getScaledValue(15)
            Repeater {
                id: brush_buttons
                model: brushes_model
                Rectangle {
                    objectName: "brush_" + model.type
                    readonly property bool on: root.activeTool === "brush" && root.paletteBrushType === model.type
                    readonly property alias previewStatus: brush_preview.status
                    width: getScaledValue(42)
                    height: width
                    radius: 3
                    color: "white"
                    border.width: on ? 2 : 1
                    border.color: on ? "#222222" : "#a8b5c2"
                    scale: brush_area.pressed ? 0.9 : 1
                    Image {
                        id: brush_preview
                        anchors.fill: parent
                        anchors.margins: 4
                        source: model.preview
                        fillMode: Image.PreserveAspectFit
                    }
                    MouseArea {
                        id: brush_area
                        anchors.fill: parent
                        onClicked: root.chooseBrush(index)
                    }
                }
            }
        }
    }

    SidePanel {
        id: shapes_panel
        objectName: "shapesPanel"
        width: getScaledValue(400)

        Grid {
            id: shape_grid
            x: getScaledValue(64)
            y: getScaledValue(6)
            columns: 4
            spacing: getScaledValue(11)
            Repeater {
                model: shapes_model
                Rectangle {
                    objectName: "shape_" + index
                    readonly property bool on: root.activeTool === "shape" && root.selectedShape === model.icon
                    width: getScaledValue(42)
                    height: width
                    radius: 3
                    color: "white"
                    border.width: on ? 2 : 0
                    border.color: "#222222"
                    scale: shape_area.pressed ? 0.9 : 1
                    Image {
                        anchors.fill: parent
                        anchors.margins: 4
                        source: model.icon
                        sourceSize: Qt.size(width, height)
                    }
                    MouseArea {
                        id: shape_area
                        anchors.fill: parent
                        onClicked: {
                            root.setTool("shape")
                            root.setShape(model.icon)
                        }
                    }
                }
            }
        }

        Column {
            anchors.left: shape_grid.right
            anchors.leftMargin: getScaledValue(14)
            anchors.right: parent.right
            anchors.rightMargin: getScaledValue(8)
            y: getScaledValue(6)
            spacing: getScaledValue(4)

            PictureButton {
                objectName: "fillToggle"
                width: getScaledValue(42)
                height: width
                source: root.filledShape ? "qrc:/files/palette/btn_fill_figure.svg"
                                         : "qrc:/files/palette/btn_fill_figure_off.svg"
                onClicked: root.filledShape = !root.filledShape
            }
            PanelLabel {
                width: parent.width
                text: "ИСПОЛЬЗОВАТЬ ЗАЛИВКУ"
            }
            Item { width: 1; height: getScaledValue(20) }
            PictureButton {
                objectName: "recognizeToggle"
                width: getScaledValue(42)
                height: width
                source: root.recognizeShapeMode ? "qrc:/files/palette/btn_recognize_figure.svg"
                                                : "qrc:/files/palette/btn_recognize_figure_off.svg"
                onClicked: {
                    root.recognizeShapeMode = !root.recognizeShapeMode
                    if (root.recognizeShapeMode)
                        root.setTool("shape_ai")
                }
            }
            PanelLabel {
                width: parent.width
                text: "РАСПОЗНАВАНИЕ ФИГУР"
            }
        }
    }

    // The body: takes every left and right press so nothing is drawn beneath; its top half drags
    // the palette within the window.
    Image {
        id: body
        anchors.fill: parent
        source: "qrc:/files/palette/color_pallete_body.svg"
        sourceSize: Qt.size(width, height)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            // The buttons that stand out over the body's edges stay inside the window too.
            drag.minimumX: undo_button.width / 2
            drag.minimumY: 0
            drag.maximumX: root.parent ? root.parent.width - root.width - brushes_button.width : 0
            drag.maximumY: root.parent ? root.parent.height - root.height : 0
            onPressed: drag.target = mouse.y < height / 2 ? root : null
        }
    }

    Column {
        id: body_column
        anchors.fill: parent
        anchors.margins: getScaledValue(10)

        PictureButton {
            objectName: "closeButton"
            anchors.right: parent.right
            height: getScaledValue(32)
            width: height
            source: "qrc:/files/top_menu/close_app_btn.svg"
            onClicked: root.hide()
        }

        Item { width: 1; height: getScaledValue(10) }

        Item {
            id: wheel_area
            width: Math.round(root.width * 0.8)
            height: width
            anchors.horizontalCenter: parent.horizontalCenter

            // The wheel keeps its own 320-pixel arithmetic (ring 40) and is scaled into the area.
            ColorWheel {
                id: wheel
                objectName: "colorWheel"
                width: 320
                height: 320
                x: (wheel_area.width - 320) / 2
                y: (wheel_area.height - 320) / 2
                scale: wheel_area.width / 320
            }

            Image {
                objectName: "toolIcon"
                width: getScaledValue(30)
                height: width
                anchors.centerIn: parent
                opacity: 0.8
                sourceSize: Qt.size(width, height)
                source: {
                    if (root.activeTool === "brush") {
                        var types = ["brush", "pen", "marker"]
                        for (var i = 0; i < types.length; ++i) {
                            if (root.paletteBrushType.indexOf(types[i]) === 0)
                                return "qrc:/files/palette/tool_" + types[i] + ".svg"
                        }
                        return ""
                    }
                    if (["color_picker", "eraser", "fill", "pencil"].indexOf(root.activeTool) >= 0)
                        return "qrc:/files/palette/tool_" + root.activeTool + ".svg"
                    return ""
                }
            }
        }

        Item { width: 1; height: getScaledValue(40) }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: getScaledValue(7)
            Repeater {
                model: [
                    { tool: "pencil", ring: "#1f75de" },
                    { tool: "color_picker", ring: "#a62d92" },
                    { tool: "fill", ring: "#0f6b9c" },
                    { tool: "eraser", ring: "#f28603" }
                ]
                Item {
                    objectName: "toolButton_" + modelData.tool
                    readonly property bool on: root.activeTool === modelData.tool
                    width: getScaledValue(50)
                    height: width
                    scale: tool_area.pressed ? 0.9 : 1
                    Image {
                        anchors.fill: parent
                        source: "qrc:/files/palette/btn_" + modelData.tool + ".svg"
                        sourceSize: Qt.size(width, height)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.width: 2
                        border.color: modelData.ring
                        opacity: parent.on ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                    MouseArea {
                        id: tool_area
                        anchors.fill: parent
                        onClicked: root.setTool(modelData.tool)
                    }
                }
            }
        }

        Text {
            text: "РАЗМЕР"
            font.family: "Calibri"
            font.pointSize: 8
            color: "#a3a3a2"
            visible: size_slider.enabled || line_slider.enabled
        }

        Item {
            width: parent.width
            height: getScaledValue(46)

            Slider {
                id: size_slider
                objectName: "sizeSlider"
                anchors.fill: parent
                from: 1
                to: 100
                value: 50
                live: false
                enabled: ["pencil", "brush", "eraser"].indexOf(root.activeTool) >= 0
                visible: enabled
                background: Rectangle {
                    x: size_slider.leftPadding
                    y: size_slider.topPadding + size_slider.availableHeight / 2 - height / 2
                    width: size_slider.availableWidth
                    height: 1
                    color: "#a8b5c2"
                }
                handle: Rectangle {
                    readonly property real diameter: getScaledValue(15 + size_slider.visualPosition * 30)
                    x: size_slider.leftPadding + size_slider.visualPosition * (size_slider.availableWidth - width)
                    y: size_slider.topPadding + size_slider.availableHeight / 2 - height / 2
                    width: diameter
                    height: diameter
                    radius: diameter / 2
                    color: root.paletteColor
                    border.color: "#bdbebf"
                }
            }

            Slider {
                id: line_slider
                objectName: "lineWidthSlider"
                anchors.fill: parent
                from: 1
                to: 5
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: 1
                live: false
                enabled: root.activeTool === "shape" || root.activeTool === "shape_ai"
                visible: enabled
                background: Item {
                    x: line_slider.leftPadding
                    y: line_slider.topPadding + line_slider.availableHeight / 2 - height / 2
                    width: line_slider.availableWidth
                    height: getScaledValue(8)
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: "#a8b5c2"
                    }
                    Repeater {
                        model: 5
                        Rectangle {
                            x: index * (parent.width - getScaledValue(16)) / 4 + getScaledValue(8)
                            width: 1
                            height: parent.height
                            color: "#a8b5c2"
                        }
                    }
                }
                handle: Rectangle {
                    x: line_slider.leftPadding + line_slider.visualPosition * (line_slider.availableWidth - width)
                    y: line_slider.topPadding + line_slider.availableHeight / 2 - height / 2
                    width: getScaledValue(16)
                    height: width
                    radius: width / 2
                    color: root.paletteColor
                    border.color: "#bdbebf"
                }
            }
        }

        Text {
            text: "ПРОЗРАЧНОСТЬ"
            font.family: "Calibri"
            font.pointSize: 8
            color: "#a3a3a2"
            visible: opacity_slider.enabled
        }

        Slider {
            id: opacity_slider
            objectName: "opacitySlider"
            width: parent.width
            height: getScaledValue(40)
            from: 0.004
            to: 1
            value: 1
            live: true
            enabled: root.activeTool !== "color_picker"
            visible: enabled
            background: Rectangle {
                x: opacity_slider.leftPadding
                y: opacity_slider.topPadding + opacity_slider.availableHeight / 2 - height / 2
                width: opacity_slider.availableWidth
                height: 1
                color: "#a8b5c2"
            }
            handle: Rectangle {
                x: opacity_slider.leftPadding + opacity_slider.visualPosition * (opacity_slider.availableWidth - width)
                y: opacity_slider.topPadding + opacity_slider.availableHeight / 2 - height / 2
                width: getScaledValue(24)
                height: width
                radius: width / 2
                color: root.paletteColor
                border.color: "#bdbebf"
            }
        }
    }

    // Undo and redo of the canvas, on the body's left and right edges.
    PictureButton {
        id: undo_button
        objectName: "undoButton"
        height: getScaledValue(55)
        width: height
        x: -width / 2
        y: root.height / 2 + getScaledValue(50)
        source: "qrc:/files/palette/btn_history_back_color_window.svg"
        opacity: paint_canvas.isHistoryBack ? 1 : 0.5
        swallowOnly: !paint_canvas.isHistoryBack
        onClicked: paint_canvas.historyAction(true)
    }

    PictureButton {
        objectName: "redoButton"
        height: getScaledValue(55)
        width: height
        x: root.width - width / 2
        y: root.height / 2 + getScaledValue(50)
        source: "qrc:/files/palette/btn_history_next_color_window.svg"
        opacity: paint_canvas.isHistoryForward ? 1 : 0.5
        swallowOnly: !paint_canvas.isHistoryForward
        onClicked: paint_canvas.historyAction(false)
    }

    // The panel buttons sit against the outer edge, so they ride along with the panel that is out and
    // never lie over the items of the other one.
    PictureButton {
        id: brushes_button
        objectName: "brushesButton"
        height: getScaledValue(50)
        width: height
        x: root.outerEdge
        y: root.height / 2 + getScaledValue(115)
        source: "qrc:/files/palette/btn_brushes_options_menu.svg"
        onClicked: {
            if (root.brushesPanelVisible)
                brushes_panel.state = "hide"
            else
                root.showBrushesPanel()
        }
    }

    PictureButton {
        objectName: "shapesButton"
        height: getScaledValue(50)
        width: height
        x: root.outerEdge
        y: root.height / 2 + getScaledValue(175)
        source: "qrc:/files/palette/btn_figure_options_menu.svg"
        onClicked: {
            if (root.shapesPanelVisible)
                shapes_panel.state = "hide"
            else
                root.showShapesPanel()
        }
    }
}
