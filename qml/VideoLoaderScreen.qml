import QtQuick 2.15

// Busy indicator: three bouncing dots on a centred panel. `isWork` shows it unless the user binds
// `visible` itself.
Rectangle {
    id: loader
    property bool isWork: false

    anchors.centerIn: parent
    width: dots.width + 60
    height: 90
    color: "white"
    visible: isWork

    Row {
        id: dots
        anchors.centerIn: parent
        spacing: 15

        Repeater {
            model: 3

            Item {
                width: 15
                height: 15

                Rectangle {
                    id: dot
                    width: 15
                    height: 15
                    radius: 7.5
                    color: "#1f75de"
                    y: -15

                    SequentialAnimation on y {
                        running: loader.visible
                        loops: Animation.Infinite
                        NumberAnimation { from: -15; to: 15; duration: 500 + 100 * index; easing.type: Easing.InQuad }
                        NumberAnimation { from: 15; to: -15; duration: 500 - 100 * index; easing.type: Easing.OutQuad }
                    }
                }
            }
        }
    }
}
