import QtQuick 2.12
import QtQuick.Controls 2.12

// Round icon button. The icon is the whole button; `slideY` slides it in or out of a menu column.
Rectangle {
    id: root

    property real scale_factor: 1
    property alias button_body: button_body
    property alias mouse_area: mouse_area
    signal clicked()

    function slideY(y, opacity, index) {
        button_body.targetY = y
        button_body.targetOpacity = opacity
        button_body.anim_index = index
        slide.restart()
    }

    color: "transparent"
    height: Math.round(64 * scale_factor)
    width: height

    RoundButton {
        id: button_body

        property int anim_index: 0
        property int targetY: 0
        property int targetOpacity: 1

        width: root.width
        height: root.height
        padding: 0
        icon.width: width
        icon.height: height
        icon.color: "transparent"
        background: Item {}
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on scale { NumberAnimation { duration: 200 } }

        MouseArea {
            id: mouse_area
            anchors.fill: parent
            hoverEnabled: button_body.visible
            onPressed: button_body.scale = 0.9
            onReleased: button_body.scale = 1
            onCanceled: button_body.scale = 1
            onClicked: root.clicked()
        }
    }

    SequentialAnimation {
        id: slide
        PauseAnimation { duration: button_body.anim_index * 20 }
        ParallelAnimation {
            NumberAnimation {
                target: button_body; property: "y"; to: button_body.targetY
                duration: 200 - button_body.anim_index * 15; easing.type: Easing.InQuad
            }
            NumberAnimation {
                target: button_body; property: "opacity"; to: button_body.targetOpacity
                duration: 200 - button_body.anim_index * 15; easing.type: Easing.InQuad
            }
        }
    }
}
