import QtQuick 2.15
import PaintCanvas 1.0

// A stand-in editor screen for the palette tests: the real canvas, palette and quick colours, wired
// as the editor screen wires them.
Item {
    id: main_screen
    width: 1920
    height: 1080

    property real global_scale: 1
    function getScaledValue(val) {
        return Math.round(val * global_scale)
    }

    Rectangle {
        id: page_area
        x: 386
        y: 134
        width: 1148
        height: 811
        color: "white"

        PaintCanvas {
            id: paint_canvas
            objectName: "paintCanvas"
            width: 1148
            height: 811
            color: palette.paletteColor
            brushSize: palette.brushSize
            selectionMode: !palette.visible
            filledShape: palette.filledShape
            selectedShape: palette.selectedShape
            onColorChanged: palette.setColor(newColor)
            onTouchHold: {
                var p = paint_canvas.mapToItem(fast_color.parent, pos.x, pos.y)
                fast_color.show(p.x, p.y)
            }

            // Eraser outlines: the mouse's while it is pressed, and one per finger.
            PointHandler {
                id: eraser_pointer
                acceptedDevices: PointerDevice.Mouse
                acceptedButtons: Qt.LeftButton
            }
            Rectangle {
                objectName: "mouseEraserOutline"
                visible: palette.activeTool === "eraser" && eraser_pointer.active
                width: palette.brushSize
                height: width
                radius: width / 2
                x: eraser_pointer.point.position.x - width / 2
                y: eraser_pointer.point.position.y - height / 2
                color: "transparent"
                border.width: 1
                border.color: "#33000000"
            }
            Repeater {
                model: palette.activeTool === "eraser" ? paint_canvas.touchNum : 0
                Rectangle {
                    readonly property int touchId: paint_canvas.touchIdFromIndex(index)
                    visible: touchId !== -1
                    width: palette.brushSize
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 1
                    border.color: "#33000000"
                    Connections {
                        target: paint_canvas
                        function onTouchPosChanged(id, newPos) {
                            if (id === touchId) {
                                x = newPos.x - width / 2
                                y = newPos.y - height / 2
                            }
                        }
                    }
                }
            }
        }
    }

    FastColorSelector {
        id: fast_color
        objectName: "fastColor"
        drawingPalette: palette
        onSelectColor: {
            hide()
            palette.setColor(color)
            palette.setTool(palette.lastPaintTool)
        }
        onSelectEraser: {
            hide()
            palette.setTool("eraser")
        }
    }

    Item {
        anchors.fill: parent

        Palette {
            id: palette
            objectName: "palette"
            onActiveToolChanged: paint_canvas.setActiveTool(activeTool)
        }
    }

    Component.onCompleted: Qt.callLater(function() { palette.activateBrush("pen") })
}
