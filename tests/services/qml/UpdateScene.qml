import QtQuick 2.12

// Test stand-in for the editor screen around the update banner and the About window: the scale
// function, the page panel's save hooks, the toast bar and the start-up signal.
Item {
    id: main_screen
    objectName: "scene"

    property real global_scale: calcScale()
    signal mainScreenReady()

    function map(value, inputMin, inputMax, outputMin, outputMax) {
        return (value - inputMin) / (inputMax - inputMin) * (outputMax - outputMin) + outputMin
    }
    function calcScale() {
        if (height < 720)
            return 0.62
        var h = Math.min(Math.max(height, 721), 1081)
        var a = Math.min(Math.max(width / height, 4 / 3), 16 / 9)
        return map(h, 721, 1081, 0.75, 1) * map(a, 4 / 3, 16 / 9, 0.9375, 1)
    }
    function getScaledValue(val) {
        return Math.round(val * global_scale)
    }

    onMainScreenReady: update_window.checkTimer.start()

    Rectangle {
        anchors.fill: parent
        color: "#e8eef2"
    }

    Item {
        id: left_menu
        objectName: "leftMenu"
        property bool flagUpdate: false
        property int saveCalls: 0
        signal fileSaved()
        function saveOrShowDialog() {
            saveCalls += 1
        }
    }

    Rectangle {
        id: notification
        objectName: "notification"
        property string lastText: ""
        property int shownCount: 0
        function show(text) {
            lastText = text
            shownCount += 1
        }
        anchors.bottom: parent.bottom
        width: parent.width
        height: getScaledValue(60)
        color: "#99000000"
        visible: shownCount > 0
        z: 20
        Text {
            anchors.centerIn: parent
            text: notification.lastText
            color: "white"
            font.pointSize: getScaledValue(20)
        }
    }

    InfoWindow {
        id: info_window
        objectName: "infoWindow"
        anchors.fill: parent
        z: 12
    }

    UpdateWindow {
        id: update_window
        objectName: "updateWindow"
    }
}
