import QtQuick 2.12
import QtQuick.Controls 2.12

// One slider row of the image editor: a slider and its label. `released()` comes only when a drag
// ended on another value than it started from.
Row {
    id: sliderRow

    property alias from: slider.from
    property alias to: slider.to
    property alias value: slider.value
    property alias text: label.text
    property real pressedValue: 0

    signal released()

    spacing: getScaledValue(50)

    Slider {
        id: slider

        width: getScaledValue(230)
        height: getScaledValue(20)
        padding: 0

        background: Rectangle {
            width: slider.width
            height: slider.height
            radius: 20
            color: "#D7D8D8"
        }

        handle: Rectangle {
            x: slider.visualPosition * (slider.availableWidth - width / 2)
            width: slider.height
            height: slider.height
            radius: 20
            color: "#1F75DE"
        }

        onPressedChanged: {
            if (pressed)
                sliderRow.pressedValue = value
            else if (value !== sliderRow.pressedValue)
                sliderRow.released()
        }
    }

    Text {
        id: label

        anchors.verticalCenter: parent.verticalCenter
        font.family: "Calibri"
        font.pixelSize: getScaledValue(14)
        color: "#737373"
    }
}
