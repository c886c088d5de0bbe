import QtQuick 2.15
import QtQuick.Controls 2.12
import PaintCanvas 1.0
import SlideModel 1.0
import LocalUrl 1.0

// The reader over the real canvas, the real page panel with its book model and the real video
// player, laid out as the editor screen lays them out on a 1920 × 1080 screen; the busy popup, the
// toast bar, the main window's narration player and the panel's other neighbours are stand-ins.
Item {
    id: main_screen
    objectName: "mainScreen"

    signal mainScreenReady()
    property real global_scale: 1
    function getScaledValue(v) { return Math.round(v * global_scale) }

    width: 1920
    height: 1080

    BusyPopupStandIn {
        id: busy_popup
        objectName: "busyPopup"
    }
    QtObject {
        id: main_window
        property QtObject loading_popup: busy_popup
    }
    QtObject {
        id: notification
        objectName: "notification"
        function show(text) {}
    }
    QtObject {
        id: soundPlayer
        function checkSound() {}
        function stop() {}
    }
    QtObject { id: keyboard; property bool appEnabled: false }
    QtObject { id: utils; function showKeyboard() {} }
    QtObject { id: info_window; function show() {} }

    Image {
        id: back_image
        anchors.fill: parent
        visible: source != ""
    }

    Item {
        id: page_area
        objectName: "pageArea"
        anchors.centerIn: parent
        width: Math.round(1920 * 0.5979)
        height: Math.round(width * 0.7064)

        PaintCanvas {
            id: paint_canvas
            objectName: "canvas"
            anchors.fill: parent
            onOpenVideoPlayer: {
                videoPlayer.opacity = 1
                videoPlayer.open(videoLayerId)
            }
            onSendVideoLink: videoPlayer.play(url)
        }
    }

    BackgroundSelector {
        id: background_selector
        opacity: 0
    }

    Reader {
        id: reader
        z: 10
    }

    LeftMenu {
        id: left_menu
        objectName: "leftMenu"
        z: 11
    }

    VideoPlayer {
        id: videoPlayer
        z: 11
    }
}
