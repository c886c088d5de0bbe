import QtQuick 2.15
import QtQuick.Controls 2.15

// The quick colour ring opened where a touch is held on the canvas: six colours, an eraser and a
// size slider. The drawing palette is handed in as `drawingPalette`: inside a Controls 2 item a
// bare `palette` would be that item's own colour palette.
Item {
    id: root

    property var drawingPalette: null
    // Set by a press on any of the selector's controls, so the press does not close it.
    property bool delayHide: false

    signal selectColor(var color)
    signal selectEraser()

    width: getScaledValue(126)
    height: getScaledValue(140)
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    // 0 with every colour button in the centre, 1 with each on its place on the ring.
    property real spread: 0
    Behavior on spread { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

    function show(x, y) {
        // The press that opens the selector (a right click while it is still open) must not close it.
        delayHide = true
        root.x = x - width / 2
        root.y = y - height / 2
        opacity = 1
        spread = 1
    }

    function hide() {
        spread = 0
        opacity = 0
    }

    function hideSelector() {
        if (!delayHide)
            hide()
    }

    // While the selector is open, every press anywhere over its parent is let through and closes it
    // on the next turn of the event loop, unless the press landed on the selector's own controls.
    MouseArea {
        parent: root.parent
        anchors.fill: parent
        z: root.z + 1
        // No cursor of its own: a MouseArea's arrow would hide the cursors beneath, even while it
        // takes no presses.
        cursorShape: undefined
        enabled: root.visible
        acceptedButtons: Qt.AllButtons
        onPressed: {
            mouse.accepted = false
            root.delayHide = false
            Qt.callLater(root.hideSelector)
        }
    }

    Repeater {
        model: ["white", "blue", "green", "yellow", "black", "red"]
        Rectangle {
            objectName: "colour_" + modelData
            // The button travels from the centre to its place along a half circle over that way.
            readonly property real radiusOnRing: root.height / 2
            readonly property real angle: (index * 60 - 90) * Math.PI / 180
            readonly property real turn: angle + Math.PI + Math.PI * root.spread
            readonly property real cx: root.width / 2 + radiusOnRing / 2 * Math.cos(angle)
                                       + radiusOnRing / 2 * Math.cos(turn)
            readonly property real cy: root.height / 2 + radiusOnRing / 2 * Math.sin(angle)
                                       + radiusOnRing / 2 * Math.sin(turn)
            x: cx - width / 2
            y: cy - height / 2
            width: getScaledValue(30)
            height: width
            radius: width / 2
            color: modelData
            border.width: 1
            border.color: "#cccccc"
            scale: colour_area.pressed ? 0.9 : 1
            MouseArea {
                id: colour_area
                anchors.fill: parent
                onPressed: root.delayHide = true
                onCanceled: root.hide()
                onClicked: root.selectColor(modelData)
            }
        }
    }

    Image {
        objectName: "fastEraser"
        width: getScaledValue(30)
        height: width
        anchors.centerIn: parent
        source: "qrc:/files/btn_fast_erase.svg"
        sourceSize: Qt.size(width, height)
        scale: eraser_area.pressed ? 0.9 : 1
        MouseArea {
            id: eraser_area
            anchors.fill: parent
            onPressed: root.delayHide = true
            onCanceled: root.hide()
            onClicked: root.selectEraser()
        }
    }

    Slider {
        id: size_slider
        objectName: "fastSizeSlider"
        width: getScaledValue(140)
        height: getScaledValue(50)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.bottom
        anchors.topMargin: getScaledValue(20)
        from: 1
        to: 100
        value: root.drawingPalette ? root.drawingPalette.brushSize : 50
        onPressedChanged: {
            if (pressed)
                root.delayHide = true
            else if (root.drawingPalette)
                root.drawingPalette.setBrushSize(value)
        }
        background: Rectangle {
            x: size_slider.leftPadding
            y: size_slider.topPadding + size_slider.availableHeight / 2 - height / 2
            width: size_slider.availableWidth
            height: 2
            color: "#bdbebf"
        }
        handle: Rectangle {
            readonly property real diameter: getScaledValue(20 + size_slider.visualPosition * 10)
            x: size_slider.leftPadding + size_slider.visualPosition * (size_slider.availableWidth - width)
            y: size_slider.topPadding + size_slider.availableHeight / 2 - height / 2
            width: diameter
            height: diameter
            radius: diameter / 2
            color: root.drawingPalette ? root.drawingPalette.paletteColor : "black"
            border.color: "#bdbebf"
        }
    }
}
