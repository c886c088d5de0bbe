import QtQuick 2.12
import DesktopSnapshot 1.0

// The desktop cut-out tool over the whole main window: the desktop darkened except for a movable,
// resizable rectangle whose scissors button hands the rectangle to the canvas's desktop capture.
// Sizes are plain pixels: the rectangle is a piece of the screen.
Item {
    id: scissors_window

    property bool isWhiteBoardMode: true
    property int minWidth: 130
    property int minHeight: 130
    readonly property alias roi: roi

    signal takeDesktopScreenshot(var roi)
    signal endCutting()

    anchors.fill: parent
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    function show() {
        backdrop.take()
        opacity = 1
        if (!roi.visible) {
            roi.width = 300
            roi.height = 300
            roi.x = Math.round(width / 2 - 150)
            roi.y = Math.round(height / 2 - 150)
            roi.opacity = 1
        }
    }

    function collapseLockedRightMenu() {
        if (typeof right_menu !== "undefined" && right_menu.isShow && right_menu.isLocked)
            right_menu.toggleState()
    }

    function finish() {
        opacity = 0
        collapseLockedRightMenu()
        backdrop.release()
        endCutting()
    }

    onOpacityChanged: darkening.requestPaint()

    // The desktop as it was when the tool opened (a transparent window shows nothing on X11
    // without a compositor).
    DesktopSnapshot {
        id: backdrop
        anchors.fill: parent
    }

    Canvas {
        id: darkening
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            ctx.fillStyle = "rgba(0, 0, 0, 0.8)"
            ctx.fillRect(0, 0, width, height)
            if (roi.visible)
                ctx.clearRect(roi.x, roi.y, roi.width, roi.height)
        }
    }

    // Takes every press that does not fall on the rectangle's controls.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Item {
        id: roi
        objectName: "roi"
        opacity: 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        onXChanged: darkening.requestPaint()
        onYChanged: darkening.requestPaint()
        onWidthChanged: darkening.requestPaint()
        onHeightChanged: darkening.requestPaint()
        onVisibleChanged: darkening.requestPaint()

        // Drags the rectangle; it stays inside the window.
        MouseArea {
            objectName: "roiMoveArea"
            anchors.fill: parent
            property point start
            property point startPosition
            onPressed: {
                start = mapToItem(scissors_window, mouse.x, mouse.y)
                startPosition = Qt.point(roi.x, roi.y)
            }
            onPositionChanged: {
                if (!pressed)
                    return
                var p = mapToItem(scissors_window, mouse.x, mouse.y)
                roi.x = Math.max(0, Math.min(startPosition.x + p.x - start.x, scissors_window.width - roi.width))
                roi.y = Math.max(0, Math.min(startPosition.y + p.y - start.y, scissors_window.height - roi.height))
            }
        }

        // One handle: which edges it moves; the opposite edges stay put.
        component CutHandle: Image {
            id: handle
            property bool movesLeft: false
            property bool movesTop: false
            property bool movesRight: false
            property bool movesBottom: false
            property bool roundSteps: false
            property int reach: 0
            property int cursor: Qt.SizeAllCursor
            width: 24
            height: 24
            sourceSize: Qt.size(width, height)

            MouseArea {
                anchors.fill: parent
                anchors.margins: -handle.reach
                cursorShape: handle.cursor
                property point start
                property rect startArea

                onPressed: {
                    start = mapToItem(scissors_window, mouse.x, mouse.y)
                    startArea = Qt.rect(roi.x, roi.y, roi.width, roi.height)
                }
                onPositionChanged: {
                    if (!pressed)
                        return
                    var p = mapToItem(scissors_window, mouse.x, mouse.y)
                    var dx = p.x - start.x
                    var dy = p.y - start.y
                    if (handle.roundSteps) {
                        dx = Math.round(dx)
                        dy = Math.round(dy)
                    }
                    var right = startArea.x + startArea.width
                    var bottom = startArea.y + startArea.height
                    if (handle.movesLeft) {
                        var left = Math.max(0, Math.min(startArea.x + dx, right - scissors_window.minWidth))
                        roi.x = left
                        roi.width = right - left
                    }
                    if (handle.movesRight)
                        roi.width = Math.max(scissors_window.minWidth,
                                             Math.min(startArea.width + dx, scissors_window.width - startArea.x))
                    if (handle.movesTop) {
                        var top = Math.max(0, Math.min(startArea.y + dy, bottom - scissors_window.minHeight))
                        roi.y = top
                        roi.height = bottom - top
                    }
                    if (handle.movesBottom)
                        roi.height = Math.max(scissors_window.minHeight,
                                              Math.min(startArea.height + dy, scissors_window.height - startArea.y))
                }
            }
        }

        CutHandle {
            objectName: "topHandle"
            source: "qrc:/files/btn_layer_size_up.svg"
            movesTop: true
            reach: 10
            cursor: Qt.SizeVerCursor
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 3
        }
        CutHandle {
            objectName: "bottomHandle"
            source: "qrc:/files/btn_layer_size_up.svg"
            rotation: 180
            movesBottom: true
            reach: 10
            cursor: Qt.SizeVerCursor
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 3
        }
        CutHandle {
            objectName: "rightHandle"
            source: "qrc:/files/btn_layer_size_up.svg"
            rotation: 90
            movesRight: true
            reach: 10
            cursor: Qt.SizeHorCursor
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.right
            anchors.leftMargin: 11 - width
        }
        CutHandle {
            objectName: "leftHandle"
            source: "qrc:/files/btn_layer_size_up.svg"
            rotation: -90
            movesLeft: true
            reach: 10
            cursor: Qt.SizeHorCursor
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.left
            anchors.rightMargin: 11 - width
        }
        CutHandle {
            objectName: "topLeftHandle"
            source: "qrc:/files/btn_window_size_left.svg"
            rotation: 90
            movesLeft: true
            movesTop: true
            cursor: Qt.SizeFDiagCursor
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 3
        }
        CutHandle {
            objectName: "bottomRightHandle"
            source: "qrc:/files/btn_window_size_left.svg"
            rotation: -90
            movesRight: true
            movesBottom: true
            roundSteps: true
            cursor: Qt.SizeFDiagCursor
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 3
        }
        CutHandle {
            objectName: "bottomLeftHandle"
            source: "qrc:/files/btn_window_size_left.svg"
            movesLeft: true
            movesBottom: true
            cursor: Qt.SizeBDiagCursor
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 3
        }

        IconButton {
            objectName: "scissorsButton"
            anchors.centerIn: parent
            size: 45
            icon: "qrc:/files/right_menu/tools/btn_scissors.svg"
            onClicked: {
                roi.opacity = 0
                capture_timer.start()
            }
        }

        Rectangle {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            width: 32
            height: 32
            color: "transparent"
            IconButton {
                objectName: "closeButton"
                anchors.fill: parent
                size: 32
                icon: "qrc:/files/top_menu/close_app_btn.svg"
                onClicked: {
                    roi.opacity = 0
                    scissors_window.finish()
                }
            }
        }
    }

    // The controls fade out before the capture, so none of them is in the picture.
    Timer {
        id: capture_timer
        interval: 300
        onTriggered: {
            scissors_window.takeDesktopScreenshot(Qt.rect(roi.x, roi.y, roi.width, roi.height))
            scissors_window.finish()
        }
    }
}
