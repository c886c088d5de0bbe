import QtQuick 2.12
import QtQuick.Controls 2.12
import QtGraphicalEffects 1.0
import Vesk 1.0

// "Редактор картинки": colour removal, mirrors, crop, five sliders, undo and redo, reset and accept
// over one VImg item. The main window bakes the item into the layer it was opened on once the
// window has faded out.
Rectangle {
    id: editorWindow

    property int minWidth: getScaledValue(889)
    property int minHeight: getScaledValue(495)
    property alias source: vimg.source
    property alias sourceImage: vimg.sourceImage
    property int minCropAreaSize: getScaledValue(120)
    property bool removeColorMode: false
    property bool cutImageMode: false

    // The picture baked when the window hid before the main window asked for it, so that resetting
    // the item on the visibility change cannot throw the edits away.
    property var bakedResult
    property bool hasBakedResult: false
    // Work on a large picture (its copy for the viewer, or the accepted bake) goes on off the GUI
    // thread: the main window shows its busy popup meanwhile. The bake holds it from the press of
    // accept, so that nothing else is done to the page before the edit is in its layer; the viewer's
    // copy only once it has taken a moment.
    readonly property bool working: vimg.baking || vimg.preparing
    property bool busy: false
    readonly property bool baking: vimg.baking
    // Where the window may lie, in its parent's coordinates: all of the parent unless the main
    // window keeps a part for a panel that lies above it.
    property rect availableArea: parent ? Qt.rect(0, 0, parent.width, parent.height) : Qt.rect(0, 0, 0, 0)

    // Back inside the available area when that shrinks under the window (a panel comes in).
    function keepInArea() {
        var a = availableArea
        x = Math.max(a.x, Math.min(x, a.x + a.width - width))
        y = Math.max(a.y, Math.min(y, a.y + a.height - height))
    }
    onAvailableAreaChanged: if (visible) keepInArea()

    component IconButton: Item {
        id: iconButton

        property alias source: icon.source
        property bool ring: false
        signal clicked()

        width: getScaledValue(32)
        height: width
        scale: iconMouse.pressed ? 0.9 : 1
        Behavior on scale { NumberAnimation { duration: 200 } }
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Image {
            id: icon
            anchors.fill: parent
            sourceSize: Qt.size(width, height)
        }
        Image {
            anchors.centerIn: parent
            width: parent.width + getScaledValue(8)
            height: width
            sourceSize: Qt.size(width, height)
            source: "qrc:/files/active_btn_ring.svg"
            visible: iconButton.ring
        }
        MouseArea {
            id: iconMouse
            anchors.fill: parent
            onClicked: iconButton.clicked()
        }
    }

    component Caption: Text {
        font.family: "Calibri"
        font.pixelSize: getScaledValue(14)
        color: "#737373"
    }

    component CropCorner: Item {
        id: corner

        // Which edges the handle moves.
        property bool movesLeft: false
        property bool movesTop: false
        property point pressPoint
        property rect startRect

        width: getScaledValue(30)
        height: width

        Rectangle {
            x: corner.movesLeft ? 0 : corner.width - 3
            width: 3
            height: corner.height
            color: "#979797"
        }
        Rectangle {
            y: corner.movesTop ? 0 : corner.height - 3
            width: corner.width
            height: 3
            color: "#979797"
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPressed: {
                corner.pressPoint = mapToItem(inpector, mouse.x, mouse.y)
                corner.startRect = Qt.rect(cropArea.x, cropArea.y, cropArea.width, cropArea.height)
            }
            onPositionChanged: {
                var p = mapToItem(inpector, mouse.x, mouse.y)
                resizeCropArea(corner.movesLeft, corner.movesTop, corner.startRect,
                               corner.pressPoint.x - p.x, corner.pressPoint.y - p.y)
            }
        }
    }

    // The result of the edit, once: a bake still running is waited for, so that a hand-over that
    // cannot wait for it (the page about to change, a save about to start) still gets the edit.
    function bake() {
        if (vimg.baking)
            vimg.waitForBake()
        if (hasBakedResult) {
            var result = bakedResult
            hasBakedResult = false
            bakedResult = undefined
            return result
        }
        return vimg.bake()
    }

    function clear() {
        disableModes()
        brightnessSlider.value = 0
        alphaSlider.value = 0
        saturationSlider.value = 0
        contrastSlider.value = 0
        hueSlider.value = 0
        vimg.byDefault()
    }

    function disableModes() {
        if (removeColorMode)
            removeColorMode = false
        if (cutImageMode)
            cutImageMode = false
        vimg.bitmapCursor = ""
    }

    // One edge of the frame from the press: `d` is the press position minus the current one. The
    // frame never leaves the viewer and never gets smaller than minCropAreaSize.
    function resizeEdge(start, length, d, moveStart, limit) {
        var min = Math.min(minCropAreaSize, limit)
        if (moveStart) {
            var end = start + length
            var newStart = Math.max(0, Math.min(start - d, end - min))
            return [newStart, end - newStart]
        }
        return [start, Math.max(min, Math.min(length - d, limit - start))]
    }

    function resizeCropArea(left, top, startRect, dx, dy) {
        var h = resizeEdge(startRect.x, startRect.width, dx, left, inpector.width)
        var v = resizeEdge(startRect.y, startRect.height, dy, top, inpector.height)
        cropArea.x = h[0]
        cropArea.width = h[1]
        cropArea.y = v[0]
        cropArea.height = v[1]
    }

    function resetCropArea() {
        cropArea.width = getScaledValue(174)
        cropArea.height = getScaledValue(169)
        cropArea.x = Math.floor((inpector.width - cropArea.width) / 2)
        cropArea.y = Math.floor((inpector.height - cropArea.height) / 2)
    }

    width: minWidth + getScaledValue(30)
    height: minHeight + getScaledValue(30)
    color: "white"
    border.color: "#9DB2B2"
    border.width: 1
    radius: getScaledValue(18)
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 300 } }

    function updateBusy() {
        if (vimg.baking) {
            busyDelay.stop()
            busy = true
        } else if (working) {
            if (!busy && !busyDelay.running)
                busyDelay.restart()
        } else {
            busyDelay.stop()
            busy = false
        }
    }
    onWorkingChanged: updateBusy()
    onBakingChanged: updateBusy()

    Timer {
        id: busyDelay
        interval: 200
        onTriggered: busy = working
    }

    // One result per opening: a second accept while the first bakes, or before its result was
    // handed over, would bake the emptied item and take the result's place.
    function accept() {
        if (vimg.baking || hasBakedResult)
            return
        disableModes()
        vimg.bakeInBackground()
    }

    onRemoveColorModeChanged: {
        if (removeColorMode && cutImageMode)
            cutImageMode = false
    }
    onCutImageModeChanged: {
        if (cutImageMode) {
            if (removeColorMode)
                removeColorMode = false
            vimg.bitmapCursor = ""
        }
    }

    onVisibleChanged: {
        if (visible) {
            hasBakedResult = false
            bakedResult = undefined
        } else if (!hasBakedResult) {
            bakedResult = vimg.bake()
            hasBakedResult = true
        }
        clear()
        resetCropArea()
        x = Math.floor(availableArea.x + (availableArea.width - width) / 2)
        y = Math.floor(availableArea.y + (availableArea.height - height) / 2)
    }

    // Only the top-right corner stays round.
    Repeater {
        model: [Qt.point(0, 0), Qt.point(0, 1), Qt.point(1, 1)]
        Rectangle {
            x: modelData.x ? editorWindow.width - width : 0
            y: modelData.y ? editorWindow.height - height : 0
            width: editorWindow.radius
            height: width
            color: "white"
            border.color: "#9DB2B2"
            border.width: 1
            Rectangle {
                x: modelData.x ? 0 : 1
                y: modelData.y ? 0 : 1
                width: parent.width - 1
                height: parent.height - 1
                color: "white"
            }
        }
    }

    // Swallows presses on the background, moves the window within its parent and leaves both modes.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: editorWindow
        drag.minimumX: availableArea.x
        drag.minimumY: availableArea.y
        drag.maximumX: availableArea.x + availableArea.width - editorWindow.width
        drag.maximumY: availableArea.y + availableArea.height - editorWindow.height
        onPressed: disableModes()
    }

    IconButton {
        id: closeButton
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: getScaledValue(9)
        anchors.rightMargin: getScaledValue(11)
        source: "qrc:/files/top_menu/close_app_btn.svg"
        onClicked: {
            vimg.byDefault()
            editorWindow.opacity = 0
        }
    }

    Image {
        x: getScaledValue(12)
        y: getScaledValue(12)
        source: "qrc:/files/text_menu/nav.svg"
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: getScaledValue(17)
        text: "Редактор картинки"
        font.family: "Calibri"
        font.pixelSize: getScaledValue(14)
        color: "#737373"
    }

    Rectangle {
        id: inpector

        x: getScaledValue(42)
        y: getScaledValue(62)
        width: getScaledValue(381)
        height: getScaledValue(220)
        color: "#E0E0E0"

        VImg {
            id: vimg
            objectName: "vimg"
            anchors.fill: parent
            preserveAspectRatio: true
        }

        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: 0.5
            visible: cutImageMode
        }

        Item {
            id: cropMask
            anchors.fill: parent
            visible: false
            Rectangle {
                x: cropArea.x
                y: cropArea.y
                width: cropArea.width
                height: cropArea.height
                color: "white"
            }
        }

        OpacityMask {
            anchors.fill: vimg
            source: vimg
            maskSource: cropMask
            visible: cutImageMode
        }

        MouseArea {
            id: wandArea
            objectName: "wandArea"
            anchors.fill: vimg
            hoverEnabled: true
            // The picture's own cursor (the wand's) shows through.
            cursorShape: undefined
            visible: removeColorMode || cutImageMode
            onEntered: {
                if (removeColorMode)
                    vimg.bitmapCursor = ":/files/cs_wand.png"
            }
            onExited: vimg.bitmapCursor = ""
            onClicked: {
                if (removeColorMode)
                    vimg.removeColor(Qt.point(Math.floor(mouse.x), Math.floor(mouse.y)))
            }
        }

        Rectangle {
            id: cropArea
            objectName: "cropArea"

            color: "transparent"
            visible: cutImageMode

            MouseArea {
                anchors.fill: parent
                drag.target: cropArea
                drag.minimumX: 0
                drag.minimumY: 0
                drag.maximumX: inpector.width - cropArea.width
                drag.maximumY: inpector.height - cropArea.height
            }

            CropCorner { objectName: "cornerTopLeft"; movesLeft: true; movesTop: true; anchors.left: parent.left; anchors.top: parent.top }
            CropCorner { objectName: "cornerTopRight"; movesTop: true; anchors.right: parent.right; anchors.top: parent.top }
            CropCorner { objectName: "cornerBottomRight"; anchors.right: parent.right; anchors.bottom: parent.bottom }
            CropCorner { objectName: "cornerBottomLeft"; movesLeft: true; anchors.left: parent.left; anchors.bottom: parent.bottom }

            IconButton {
                objectName: "scissorsButton"
                anchors.centerIn: parent
                source: "qrc:/files/right_menu/tools/btn_scissors.svg"
                onClicked: vimg.crop(Qt.rect(cropArea.x, cropArea.y, cropArea.width, cropArea.height))
            }
        }
    }

    Column {
        anchors.left: inpector.right
        anchors.leftMargin: getScaledValue(44)
        anchors.top: inpector.top
        spacing: getScaledValue(15)

        Row {
            spacing: getScaledValue(20)
            IconButton {
                objectName: "wandButton"
                source: "qrc:/files/btn_wand.svg"
                ring: removeColorMode
                onClicked: removeColorMode = !removeColorMode
            }
            Caption { anchors.verticalCenter: parent.verticalCenter; text: "Удалить цвет" }
        }
        Row {
            spacing: getScaledValue(20)
            IconButton {
                objectName: "verticalMirrorButton"
                source: "qrc:/files/btn_vmirror.svg"
                onClicked: {
                    disableModes()
                    vimg.verticalMirror = !vimg.verticalMirror
                }
            }
            Caption { anchors.verticalCenter: parent.verticalCenter; text: "Отразить по вертикали" }
        }
        Row {
            spacing: getScaledValue(20)
            IconButton {
                objectName: "horizontalMirrorButton"
                source: "qrc:/files/btn_hmirror.svg"
                onClicked: {
                    disableModes()
                    vimg.horizontalMirror = !vimg.horizontalMirror
                }
            }
            Caption { anchors.verticalCenter: parent.verticalCenter; text: "Отразить по горизонтали" }
        }
        Row {
            spacing: getScaledValue(20)
            IconButton {
                objectName: "cutButton"
                source: "qrc:/files/btn_cut_mode.svg"
                ring: cutImageMode
                onClicked: cutImageMode = !cutImageMode
            }
            Caption { anchors.verticalCenter: parent.verticalCenter; text: "Обрезать" }
        }
    }

    Grid {
        anchors.left: inpector.left
        anchors.top: inpector.bottom
        anchors.topMargin: getScaledValue(31)
        columns: 2
        rowSpacing: getScaledValue(31)
        columnSpacing: getScaledValue(91)

        ZoetrovaSlider {
            id: brightnessSlider
            objectName: "brightnessSlider"
            from: -1; to: 1; value: 0
            text: "Яркость"
            onValueChanged: { disableModes(); vimg.brightness = value }
            onReleased: vimg.handleReleased()
        }
        ZoetrovaSlider {
            id: alphaSlider
            objectName: "alphaSlider"
            from: 0; to: 1; value: 0
            text: "Прозрачность"
            onValueChanged: { disableModes(); vimg.alpha = value }
            onReleased: vimg.handleReleased()
        }
        ZoetrovaSlider {
            id: saturationSlider
            objectName: "saturationSlider"
            from: -1; to: 1; value: 0
            text: "Насыщенность"
            onValueChanged: { disableModes(); vimg.saturation = value }
            onReleased: vimg.handleReleased()
        }
        ZoetrovaSlider {
            id: contrastSlider
            objectName: "contrastSlider"
            from: -1; to: 1; value: 0
            text: "Контрастность"
            onValueChanged: { disableModes(); vimg.contrast = value }
            onReleased: vimg.handleReleased()
        }
        ZoetrovaSlider {
            id: hueSlider
            objectName: "hueSlider"
            from: -1; to: 1; value: 0
            text: "Цвет"
            onValueChanged: { disableModes(); vimg.hue = value }
            onReleased: vimg.handleReleased()
        }
    }

    Connections {
        target: vimg
        function onBaked(picture) {
            bakedResult = picture
            hasBakedResult = true
            editorWindow.opacity = 0
        }
        function onBrightnessChanged(val) { brightnessSlider.value = val }
        function onAlphaChanged(val) { alphaSlider.value = val }
        function onSaturationChanged(val) { saturationSlider.value = val }
        function onContrastChanged(val) { contrastSlider.value = val }
        function onHueChanged(val) { hueSlider.value = val }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: getScaledValue(28)
        spacing: getScaledValue(15)

        IconButton {
            objectName: "undoButton"
            width: getScaledValue(72)
            height: getScaledValue(38)
            source: "qrc:/files/button_history_back.svg"
            enabled: vimg.isHistoryBack
            opacity: enabled ? 1 : 0.5
            onClicked: { disableModes(); vimg.historyAction(true) }
        }
        IconButton {
            objectName: "redoButton"
            width: getScaledValue(72)
            height: getScaledValue(38)
            source: "qrc:/files/button_history_next.svg"
            enabled: vimg.isHistoryForward
            opacity: enabled ? 1 : 0.5
            onClicked: { disableModes(); vimg.historyAction(false) }
        }
        Item { width: getScaledValue(30); height: 1 }
        IconButton {
            objectName: "acceptButton"
            width: getScaledValue(38)
            source: "qrc:/files/gallery/gallery_select_element_check.svg"
            onClicked: accept()
        }
        Caption { anchors.verticalCenter: parent.verticalCenter; text: "Сохранить настройки" }
        IconButton {
            objectName: "resetButton"
            width: getScaledValue(38)
            source: "qrc:/files/btn_reset_image.svg"
            onClicked: { disableModes(); vimg.byDefault() }
        }
        Caption { anchors.verticalCenter: parent.verticalCenter; text: "Сбросить настройки" }
    }

    // The window takes no input while its picture is being baked, and lets none through to the page.
    MouseArea {
        anchors.fill: parent
        z: 100
        visible: vimg.baking
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }
}
