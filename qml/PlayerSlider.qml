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
        if (duration > 0)
            state_.fraction = Math.max(0, Math.min(1, offset / duration))
    }

    function updatePosition() {
        state_.position = Math.round(duration * state_.fraction)
        mouseMoved()
    }

    // Puts the handle's centre at `barX` of the bar, within the bar.
    function placeHandle(barX) {
        state_.fraction = bar.width > 0 ? Math.max(0, Math.min(1, barX / bar.width)) : 0
    }

    height: getScaledValue(10)

    QtObject {
        id: state_
        property int position: 0
        property bool seeking: false
        // Where the handle's centre sits, as a share of the bar: it stays in place when the bar
        // changes its width.
        property real fraction: 0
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
        x: bar.width * state_.fraction - width / 2

        MouseArea {
            // How far right of the handle's centre it was taken, so it does not jump under the
            // finger.
            property real grabOffset: 0

            anchors.fill: parent
            onPressed: {
                grabOffset = mouse.x - handle.width / 2
                state_.seeking = true
                slider.pressed()
            }
            onPositionChanged: {
                if (!pressed)
                    return
                slider.placeHandle(mapToItem(bar, mouse.x, mouse.y).x - grabOffset)
                slider.updatePosition()
            }
            onReleased: {
                state_.seeking = false
                slider.released()
            }
        }
    }
}
