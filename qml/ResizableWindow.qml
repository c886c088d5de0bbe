import QtQuick 2.12

// A floating window over the editor screen: white with a grey border, fading in and out, with the
// maximized and normal states and the two lower corner handles. The camera and web windows build on it.
Rectangle {
    id: window_root

    property int minWidth: 0
    property int minHeight: 0
    // The geometry to return to from the maximized state.
    property rect normalArea: Qt.rect(0, 0, 0, 0)
    readonly property bool isMaximized: state === "maximized"
    // Further conditions of the window under which its corner handles show.
    property bool handlesAllowed: true
    property int handleSize: getScaledValue(30)
    // Where the window may lie, in its parent's coordinates, and what it fills when maximized: all
    // of the parent unless the main window keeps a part for a panel that lies above it.
    property rect availableArea: parent ? Qt.rect(0, 0, parent.width, parent.height) : Qt.rect(0, 0, 0, 0)

    signal handlePressed()
    signal handleReleased()

    color: "white"
    border.width: 1
    border.color: "#9DB2B2"
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    function setMaximized(maximize) {
        if (maximize) {
            if (state !== "maximized")
                normalArea = Qt.rect(x, y, width, height)
            state = "maximized"
        } else if (state === "maximized") {
            state = "normal"
        }
    }

    function centerInParent() {
        x = Math.floor(availableArea.x + (availableArea.width - width) / 2)
        y = Math.floor(availableArea.y + (availableArea.height - height) / 2)
    }

    // Back inside the available area when that shrinks under the window (a panel comes in).
    onAvailableAreaChanged: {
        if (!visible || isMaximized)
            return
        var a = availableArea
        x = Math.max(a.x, Math.min(x, a.x + a.width - width))
        y = Math.max(a.y, Math.min(y, a.y + a.height - height))
    }

    states: [
        State {
            name: "normal"
            PropertyChanges { target: window_root; x: normalArea.x; y: normalArea.y; width: normalArea.width; height: normalArea.height }
        },
        State {
            name: "maximized"
            PropertyChanges { target: window_root; x: availableArea.x; y: availableArea.y; width: availableArea.width; height: availableArea.height; z: 2 }
        }
    ]
    transitions: Transition {
        NumberAnimation { properties: "x,y,width,height"; duration: 200; easing.type: Easing.InOutQuad }
    }

    // One lower corner: the left one moves the left and bottom edges, the right one the right and
    // bottom edges; never below the minimum size and never out of the parent.
    component CornerHandle: Image {
        id: handle
        property bool leftSide: true
        property bool dragging: area.pressed
        z: 5
        width: window_root.handleSize
        height: width
        sourceSize: Qt.size(width, height)
        source: "qrc:/files/btn_window_size_left.svg"
        rotation: leftSide ? 0 : -90
        visible: !window_root.isMaximized && window_root.handlesAllowed
        opacity: area.containsMouse || area.pressed ? 1 : 0.5

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            // The left handle takes the bottom-left corner, the right one the bottom-right corner.
            cursorShape: handle.leftSide ? Qt.SizeBDiagCursor : Qt.SizeFDiagCursor
            property point start
            property rect startArea

            onPressed: {
                start = mapToItem(window_root.parent, mouse.x, mouse.y)
                startArea = Qt.rect(window_root.x, window_root.y, window_root.width, window_root.height)
                window_root.handlePressed()
            }
            onReleased: window_root.handleReleased()
            onPositionChanged: {
                if (!pressed)
                    return
                var p = mapToItem(window_root.parent, mouse.x, mouse.y)
                var dx = p.x - start.x
                var dy = p.y - start.y
                var bounds = window_root.availableArea
                if (handle.leftSide) {
                    var right = startArea.x + startArea.width
                    var left = Math.max(bounds.x, Math.min(startArea.x + dx, right - window_root.minWidth))
                    window_root.x = left
                    window_root.width = right - left
                } else {
                    window_root.width = Math.max(window_root.minWidth,
                                                 Math.min(startArea.width + dx, bounds.x + bounds.width - startArea.x))
                }
                window_root.height = Math.max(window_root.minHeight,
                                              Math.min(startArea.height + dy, bounds.y + bounds.height - startArea.y))
            }
        }
    }

    CornerHandle {
        objectName: "leftHandle"
        leftSide: true
        anchors.left: parent.left
        anchors.bottom: parent.bottom
    }
    CornerHandle {
        objectName: "rightHandle"
        leftSide: false
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
