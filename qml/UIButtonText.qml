import QtQuick 2.12
import QtQuick.Controls 2.12

// Round icon button with a label under it; the label follows the button when it slides or fades.
Rectangle {
    id: root

    property real scale_factor: 1
    property alias button_text: button_text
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
    width: Math.round(64 * scale_factor)
    height: width + button_text.height + getScaledValue(3)

    Behavior on opacity { NumberAnimation { duration: 100 } }

    RoundButton {
        id: button_body

        property int anim_index: 0
        property int targetY: 0
        property int targetOpacity: 1

        width: root.width
        height: root.width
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

    Text {
        id: button_text
        anchors.top: button_body.bottom
        anchors.topMargin: getScaledValue(3)
        anchors.horizontalCenter: button_body.horizontalCenter
        opacity: button_body.opacity
        visible: button_body.visible
        color: "#737373"
        // Outlined like the page labels, so that it reads on a dark underlay as on a light one.
        style: Text.Outline
        styleColor: "white"
        font.family: "Calibri"
        font.pixelSize: getScaledValue(12)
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
