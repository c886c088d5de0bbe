import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Window 2.12
import PaintCanvas 1.0

// The frame around the selected layers: drag to move, pinch or the top handle to rotate, corner and
// side handles to resize, a menu of layer actions, and a badge that unlocks a locked selection.
// Its parent is the page area, so its coordinates are canvas coordinates.
Rectangle {
    id: layer_transform

    property var canvas
    property bool locking: false
    property bool allowSelection: !pinch_area.pinch.active
    property size minSize
    property size maxSize
    // Answers of the canvas's selection methods, re-read whenever the selection changes.
    property bool galleryLayer: false
    property bool sideResize: false
    readonly property bool textLayer: canvas ? canvas.isSelectedTextLayer : false
    readonly property alias menuOpen: menu_button.checked
    // Where the menu of layer actions may lie, in the window's coordinates: the part of the window
    // that the panels, menus and bars leave free. The whole window when not given.
    property rect menuArea: Qt.rect(0, 0, 0, 0)

    // The handle being dragged and where it started.
    property string resizeKind: ""
    property real startWidth: 0
    property real startHeight: 0
    property point pressPoint

    signal rectChanged(var newRect)
    signal rotated(var angle, var center)
    signal menuClicked(var action)

    function readSelectionState() {
        locking = canvas.selectedLayersIsLock()
        galleryLayer = canvas.isSelectedGalleryLayer()
        sideResize = isEnabledSideResize()
    }

    function setRect(rect) {
        readSelectionState()
        if (rect.width === 0) {
            menu_button.checked = false
            opacity = 0
            return
        }
        opacity = 1
        x = rect.x
        y = rect.y
        width = rect.width
        height = rect.height
        rotation = 0
    }

    function isEnabledSideResize() {
        return canvas.selectedLayersSize === 1 && !canvas.isSelectedGalleryLayer() && !canvas.isSelectedSquareShape()
    }

    // Width from the current height in the proportions initWidth : initHeight, within the limits.
    function limitSize(initWidth, initHeight) {
        width = height * initWidth / initHeight
        if (width < minSize.width) {
            width = minSize.width
            height = width * initHeight / initWidth
        } else if (width > maxSize.width) {
            width = maxSize.width
            height = width * initHeight / initWidth
        }
    }

    function turned(px, py, degrees) {
        var a = degrees * Math.PI / 180
        var c = Math.cos(a)
        var s = Math.sin(a)
        return Qt.point(px * c - py * s, px * s + py * c)
    }

    function originOffset(origin) {
        var fractions = [0, 0.5, 1]
        return Qt.point(fractions[origin % 3] * width, fractions[Math.floor(origin / 3)] * height)
    }

    // Moves the transform origin without moving the frame on screen.
    function moveOrigin(origin) {
        var oldOrigin = originOffset(transformOrigin)
        var newOrigin = originOffset(origin)
        var dx = oldOrigin.x - newOrigin.x
        var dy = oldOrigin.y - newOrigin.y
        var r = turned(dx, dy, rotation)
        x += dx - r.x
        y += dy - r.y
        transformOrigin = origin
    }

    // The unrotated rectangle placed on the frame's visual centre.
    function visualRect() {
        var o = originOffset(transformOrigin)
        var c = turned(width / 2 - o.x, height / 2 - o.y, rotation)
        return Qt.rect(x + o.x + c.x - width / 2, y + o.y + c.y - height / 2, width, height)
    }

    function beginResize(kind, origin, point) {
        resizeKind = kind
        startWidth = width
        startHeight = height
        pressPoint = point
        moveOrigin(origin)
    }

    function updateResize(point) {
        var d = turned(point.x - pressPoint.x, point.y - pressPoint.y, -rotation)
        var oldWidth = width
        var oldHeight = height
        switch (resizeKind) {
        case "lowerLeft":
            height = Math.max(startHeight + d.y, minSize.height)
            limitSize(startWidth, startHeight)
            x -= width - oldWidth
            break
        case "lowerRight":
            height = Math.min(Math.max(startHeight + d.y, minSize.height), maxSize.height)
            limitSize(startWidth, startHeight)
            break
        case "upperRight":
            height = Math.max(startHeight - d.y, minSize.height)
            limitSize(startWidth, startHeight)
            y -= height - oldHeight
            break
        case "upperLeft":
            height = Math.max(startHeight - d.y, minSize.height)
            limitSize(startWidth, startHeight)
            x -= width - oldWidth
            y -= height - oldHeight
            break
        case "lowerSide":
            height = Math.max(startHeight + d.y, minSize.height)
            break
        case "rightSide":
            width = Math.max(startWidth + d.x, minSize.width)
            break
        case "leftSide":
            width = Math.max(startWidth - d.x, minSize.width)
            x -= width - oldWidth
            break
        }
        rectChanged(visualRect())
    }

    function endResize() {
        if (resizeKind === "")
            return
        resizeKind = ""
        moveOrigin(Item.Center)
        canvas.endTransform()
    }

    color: "transparent"
    border.color: "#9DB2B2"
    antialiasing: true
    visible: opacity > 0
    opacity: 0
    x: 500
    y: 500
    width: 400
    height: 300

    Connections {
        target: layer_transform.canvas
        function onSelectedLayerChanged() { layer_transform.readSelectionState() }
        function onSelectedLayersSizeChanged() { layer_transform.readSelectionState() }
        function onLayerGroupStateChanged() { layer_transform.readSelectionState() }
    }

    Timer {
        id: click_timer
        interval: 200
        onTriggered: layer_transform.canvas.pressSelectedAnimation(true, false)
    }

    MouseArea {
        id: drag_area
        objectName: "dragArea"
        anchors.fill: parent
        visible: !layer_transform.locking
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        pressAndHoldInterval: 50
        drag.target: (pressedButtons & Qt.LeftButton) ? layer_transform : null
        drag.minimumX: -layer_transform.width / 2
        drag.maximumX: layer_transform.parent.width - layer_transform.width / 2
        drag.minimumY: -layer_transform.height / 2
        drag.maximumY: layer_transform.parent.height - layer_transform.height / 2

        onPressed: {
            if (mouse.button === Qt.RightButton) {
                menu_button.checked = true
                return
            }
            menu_button.checked = false
            var p = mapToItem(layer_transform.canvas, mouse.x, mouse.y)
            if (layer_transform.canvas.hasLayersAboveSelection(Qt.point(p.x, p.y))) {
                mouse.accepted = false
                return
            }
            click_timer.restart()
        }
        onPositionChanged: {
            if (drag.active)
                layer_transform.rectChanged(Qt.rect(layer_transform.x, layer_transform.y,
                                                    layer_transform.width, layer_transform.height))
        }
        onReleased: {
            if (mouse.button === Qt.LeftButton)
                finishPress()
        }
        onCanceled: finishPress()
        onDoubleClicked: layer_transform.canvas.selectedLayersDoubleClick()

        function finishPress() {
            layer_transform.canvas.endTransform()
            layer_transform.canvas.pressSelectedAnimation(false, click_timer.running)
            click_timer.stop()
        }
    }

    Rectangle {
        id: pinch_target
        visible: false
        width: layer_transform.width
        height: layer_transform.height
    }

    PinchArea {
        id: pinch_area
        anchors.fill: parent
        enabled: !layer_transform.textLayer && !layer_transform.locking
        pinch.target: pinch_target
        pinch.minimumRotation: -3600
        pinch.maximumRotation: 3600

        onPinchStarted: {
            // `pinch` here is the event; the limits belong to the area.
            pinch_area.pinch.minimumScale = Math.max(layer_transform.minSize.width / layer_transform.width,
                                          layer_transform.minSize.height / layer_transform.height)
            pinch_area.pinch.maximumScale = Math.min(layer_transform.maxSize.width / layer_transform.width,
                                          layer_transform.maxSize.height / layer_transform.height)
            pinch_target.width = layer_transform.width
            pinch_target.height = layer_transform.height
            pinch_target.x = 0
            pinch_target.y = 0
            pinch_target.scale = 1
            pinch_target.rotation = layer_transform.rotation
        }
        onPinchUpdated: {
            var cx = layer_transform.x + layer_transform.width / 2
            var cy = layer_transform.y + layer_transform.height / 2
            layer_transform.width = pinch_target.width * pinch_target.scale
            layer_transform.height = pinch_target.height * pinch_target.scale
            layer_transform.x = cx - layer_transform.width / 2
            layer_transform.y = cy - layer_transform.height / 2
            var difference = pinch_target.rotation - layer_transform.rotation
            layer_transform.rotation = pinch_target.rotation
            layer_transform.rotated(difference, Qt.point(cx, cy))
            layer_transform.rectChanged(Qt.rect(layer_transform.x, layer_transform.y,
                                                layer_transform.width, layer_transform.height))
        }
        onPinchFinished: {
            pinch_target.scale = 1
            pinch_target.width = Qt.binding(function() { return layer_transform.width })
            pinch_target.height = Qt.binding(function() { return layer_transform.height })
            pinch_target.x = 0
            pinch_target.y = 0
            layer_transform.canvas.endTransform()
        }
    }

    Image {
        id: rotate_handle
        objectName: "rotateHandle"
        source: "qrc:/files/btn_layer_rotate.svg"
        width: getScaledValue(40)
        height: width
        sourceSize: Qt.size(width, height)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: 10
        visible: !layer_transform.locking && !layer_transform.textLayer

        MouseArea {
            anchors.fill: parent
            enabled: !pinch_area.pinch.active
            onPositionChanged: {
                var centre = layer_transform.mapToItem(null, layer_transform.width / 2, layer_transform.height / 2)
                var p = mapToItem(null, mouse.x, mouse.y)
                var theta = Math.atan2(p.y - centre.y, p.x - centre.x) * 180 / Math.PI + 90
                var difference = theta - layer_transform.rotation
                layer_transform.rotated(difference, Qt.point(layer_transform.x + layer_transform.width / 2,
                                                             layer_transform.y + layer_transform.height / 2))
                layer_transform.rotation = theta
            }
            onReleased: layer_transform.canvas.endTransform()
            onCanceled: layer_transform.canvas.endTransform()
        }
    }

    Repeater {
        model: [
            { kind: "lowerLeft", corner: true, origin: Item.TopRight, turn: 0 },
            { kind: "lowerRight", corner: true, origin: Item.TopLeft, turn: -90 },
            { kind: "upperRight", corner: true, origin: Item.BottomLeft, turn: 180 },
            { kind: "upperLeft", corner: true, origin: Item.BottomRight, turn: 90 },
            { kind: "lowerSide", corner: false, origin: Item.Top, turn: 0 },
            { kind: "rightSide", corner: false, origin: Item.Left, turn: 90 },
            { kind: "leftSide", corner: false, origin: Item.Right, turn: 90 }
        ]

        Image {
            id: handle

            readonly property string kind: modelData.kind
            readonly property real w: layer_transform.width
            readonly property real h: layer_transform.height

            objectName: kind
            source: modelData.corner ? "qrc:/files/btn_window_size_left.svg" : "qrc:/files/btn_layer_size_up.svg"
            width: getScaledValue(40)
            height: width
            sourceSize: Qt.size(width, height)
            rotation: modelData.turn
            visible: modelData.corner ? !layer_transform.textLayer && !layer_transform.locking
                                      : layer_transform.sideResize && !layer_transform.textLayer && !layer_transform.locking
            opacity: handle_area.containsMouse || handle_area.pressed ? 1 : 0.5
            Behavior on opacity { NumberAnimation { duration: 200 } }

            x: {
                switch (kind) {
                case "lowerLeft": case "upperLeft": return -width / 3
                case "lowerRight": case "upperRight": return w - 2 * width / 3
                case "lowerSide": return (w - width) / 2
                case "rightSide": return w - 2 * height
                default: return 2 * height - width
                }
            }
            y: {
                switch (kind) {
                case "lowerLeft": case "lowerRight": return h - 2 * height / 3
                case "upperLeft": case "upperRight": return -height / 3
                case "lowerSide": return h + height + 2
                default: return (h - height) / 2
                }
            }

            MouseArea {
                id: handle_area
                anchors.fill: parent
                anchors.margins: modelData.corner ? -10 : -15
                hoverEnabled: true
                onPressed: layer_transform.beginResize(handle.kind, modelData.origin,
                                                       mapToItem(layer_transform.parent, mouse.x, mouse.y))
                onPositionChanged: {
                    if (pressed)
                        layer_transform.updateResize(mapToItem(layer_transform.parent, mouse.x, mouse.y))
                }
                onReleased: layer_transform.endResize()
                onCanceled: layer_transform.endResize()
            }
        }
    }

    RoundButton {
        id: unlock_badge
        objectName: "unlockBadge"
        anchors.centerIn: parent
        width: getScaledValue(50)
        height: width
        padding: 0
        rotation: -layer_transform.rotation
        visible: layer_transform.locking
        icon.source: "qrc:/files/layer_menu/btn_lock.svg"
        icon.color: "transparent"
        icon.width: width
        icon.height: height
        background: Item {}
        onClicked: {
            layer_transform.canvas.lockingSelectedLayers(false)
            layer_transform.locking = false
        }
    }

    ToggleButton {
        id: menu_button
        objectName: "menuButton"
        anchors.centerIn: parent
        width: getScaledValue(50)
        height: width
        rotation: -layer_transform.rotation
        visible: !layer_transform.locking
        first: "qrc:/files/left_menu/btn_layer_menu_off.svg"
        second: "qrc:/files/left_menu/btn_layer_menu_on.svg"

        Rectangle {
            id: layer_menu
            objectName: "layerMenu"

            readonly property bool opensUp: layer_transform.y + layer_transform.height / 2 > layer_transform.parent.height / 2
            // Where the menu lies in the window: beside the button, to the right and away from the
            // nearer end of the page where it fits, the other way where it does not, and pushed in
            // from the area's edges where it fits neither way. The button turns back against the
            // frame's rotation, so the menu lies upright and only moves.
            readonly property point place: {
                // Read so that the menu follows the frame and the page as they move.
                void [layer_transform.x, layer_transform.y, layer_transform.width, layer_transform.height,
                      layer_transform.rotation, layer_transform.parent.x, layer_transform.parent.y]
                var w = width
                var h = height
                var area = layer_transform.menuArea
                if (area.width <= 0 || area.height <= 0)
                    area = Qt.rect(0, 0, menu_button.Window.width, menu_button.Window.height)
                var centre = menu_button.mapToItem(null, menu_button.width / 2, menu_button.height / 2)
                var gap = menu_button.width / 2 + 5
                var x = centre.x + gap
                if (x + w > area.x + area.width && centre.x - gap - w >= area.x)
                    x = centre.x - gap - w
                var y = opensUp ? centre.y - h : centre.y
                if (opensUp && y < area.y && centre.y + h <= area.y + area.height)
                    y = centre.y
                else if (!opensUp && y + h > area.y + area.height && centre.y - h >= area.y)
                    y = centre.y - h
                x = Math.max(area.x, Math.min(x, area.x + area.width - w))
                y = Math.max(area.y, Math.min(y, area.y + area.height - h))
                return menu_button.mapFromItem(null, x, y)
            }

            x: place.x
            y: place.y
            width: menu_column.width + getScaledValue(20)
            height: menu_column.height + getScaledValue(20)
            color: "white"
            border.color: "#9DB2B2"
            radius: 16
            opacity: menu_button.checked ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200 } }

            Column {
                id: menu_column
                anchors.centerIn: parent

                Repeater {
                    model: [
                        { icon: "duplicate.svg", label: "Дублировать", action: "duplicate" },
                        { icon: "group.svg", label: "Группировать", action: "group" },
                        { icon: "group.svg", label: "Разгруппировать", action: "ungroup" },
                        { icon: "edit.svg", label: "Редактировать", action: "edit" },
                        { icon: "gif_unlooped.svg", label: "Анимация при нажатии", action: "unlooped" },
                        { icon: "gif_looped.svg", label: "Анимация постоянно", action: "looped" },
                        { icon: "foreground.svg", label: "На передний план", action: "foreground" },
                        { icon: "background.svg", label: "На задний план", action: "background" },
                        { icon: "lock.svg", label: "Заблокировать", action: "locking" },
                        { icon: "save.svg", label: "Сохранить в библиотеку", action: "save" },
                        { icon: "delete.svg", label: "Удалить", action: "delete" }
                    ]

                    ToolButton {
                        objectName: "menu_" + modelData.action
                        visible: layer_menu.rowShown(modelData.action)
                        text: modelData.label
                        icon.source: "qrc:/files/layer_menu/" + modelData.icon
                        icon.color: "transparent"
                        icon.width: getScaledValue(45)
                        icon.height: getScaledValue(45)
                        display: AbstractButton.TextBesideIcon
                        font.family: "Calibri"
                        font.pointSize: getScaledValue(11)
                        palette.buttonText: "#737373"
                        palette.windowText: "#737373"
                        scale: pressed ? 0.9 : 1
                        background: Item {}
                        Behavior on scale { NumberAnimation { duration: 200 } }
                        onClicked: {
                            if (modelData.action !== "group" && modelData.action !== "ungroup")
                                menu_button.checked = false
                            layer_transform.menuClicked(modelData.action)
                        }
                    }
                }
            }

            function rowShown(action) {
                var c = layer_transform.canvas
                if (!c)
                    return false
                var text = c.isSelectedTextLayer
                var animated = c.isSelectedAnimatedLayer
                var group = c.layerGroupState
                switch (action) {
                case "group": return group === PaintCanvas.LayerGroupUngrouped
                case "ungroup": return group === PaintCanvas.LayerGroupGrouped
                case "edit": return !text && !animated && group === PaintCanvas.LayerGroupDisabled
                case "unlooped": return !text && animated && c.isSelectedAnimatedLayerLooped
                case "looped": return !text && animated && !c.isSelectedAnimatedLayerLooped
                case "locking": return group !== PaintCanvas.LayerGroupUngrouped
                case "save": return !layer_transform.galleryLayer
                }
                return true
            }
        }
    }
}
