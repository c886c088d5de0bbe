import QtQuick 2.15

// A timeline or volume bar. `position` is in units of `duration` and changes only when the user
// moves the handle; `seek(offset)` places the handle without changing it.
// Needs `getScaledValue` from the main window.
Item {
    id: slider

    property int duration: 0
    readonly property int position: state_.position
    readonly property bool seeking: state_.seeking

    signal pressed()
    signal mouseMoved()
    signal released()

    function seek(offset) {
        if (duration > 0 && bar.width > 0)
            handle.x = bar.width / duration * offset - handle.width / 2
    }

    function updatePosition() {
        state_.position = bar.width > 0 ? Math.round(duration / bar.width * (handle.x + handle.width / 2)) : 0
        mouseMoved()
    }

    function placeHandle(centreX) {
        handle.x = Math.max(-handle.width / 2, Math.min(bar.width - handle.width / 2, centreX - handle.width / 2))
    }

    height: getScaledValue(10)

    QtObject {
        id: state_
        property int position: 0
        property bool seeking: false
    }

    Rectangle {
        id: bar
        objectName: "sliderBar"
        anchors.fill: parent
        radius: height / 2
        color: "#d3d2d2"

        Rectangle {
            height: parent.height
            radius: parent.radius
            width: Math.max(0, handle.x + handle.width / 2)
            color: handle.color
        }

        MouseArea {
            anchors.fill: parent
            anchors.topMargin: -handle.height / 2
            anchors.bottomMargin: -handle.height / 2
            onPressed: {
                slider.placeHandle(mouse.x)
                state_.seeking = true
                slider.pressed()
                slider.updatePosition()
            }
            onPositionChanged: {
                if (!pressed)
                    return
                slider.placeHandle(mouse.x)
                slider.updatePosition()
            }
            onReleased: {
                state_.seeking = false
                slider.released()
            }
        }
    }

    Rectangle {
        id: handle
        objectName: "sliderHandle"
        width: getScaledValue(18)
        height: width
        radius: width / 2
        color: "#1F75DE"
        anchors.verticalCenter: parent.verticalCenter
        x: -width / 2

        MouseArea {
            anchors.fill: parent
            drag.target: handle
            drag.axis: Drag.XAxis
            drag.minimumX: -handle.width / 2
            drag.maximumX: bar.width - handle.width / 2
            drag.threshold: 0
            onPressed: {
                state_.seeking = true
                slider.pressed()
            }
            onPositionChanged: if (pressed) slider.updatePosition()
            onReleased: {
                state_.seeking = false
                slider.released()
            }
        }
    }
}
