import QtQuick 2.12
import QtQuick.Controls 2.12
import PaintCanvas 1.0
import SlideModel 1.0
import LocalUrl 1.0

// The page panel and the sound picker over the real canvas and the real book model; the busy popup,
// the toast bar, the narration player, the keyboard, the reader and the About window are stand-ins
// that record what they are asked to do.
Item {
    id: main_screen
    objectName: "mainScreen"

    signal mainScreenReady()
    property real global_scale: 1
    function getScaledValue(v) { return Math.round(v * global_scale) }

    width: 1500
    height: 1040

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
        property var shown: []
        function show(text) {
            var list = shown.slice()
            list.push(text)
            shown = list
        }
    }

    QtObject {
        id: soundPlayer
        objectName: "soundPlayer"
        property string source
        // As the main window's player does: the active spread's narration, or nothing.
        function checkSound() {
            var model = left_menu.slideModel
            var row = model.index(left_menu.activeSlideArrayId, 0)
            source = model.data(row, SlideModel.HasSoundRole) ? String(LocalUrl.fromPath(model.data(row, SlideModel.SoundPath))) : ""
        }
    }

    QtObject { id: keyboard; property bool appEnabled: false }
    QtObject { id: utils; function showKeyboard() {} }
    QtObject {
        id: reader
        objectName: "reader"
        property bool onlyReadMode: false
        property int turnedTo: -1
        function startAutoAnimation(index) { turnedTo = index }
    }
    QtObject { id: info_window; function show() {} }

    Image {
        anchors.fill: parent
        source: left_menu.slideModel.backgroundUrl
    }

    PaintCanvas {
        id: paint_canvas
        objectName: "canvas"
        x: 340
        y: 20
        width: 1148
        height: 811
    }

    BackgroundSelector {
        id: background_selector
        opacity: 0
    }

    LeftMenu {
        id: left_menu
        objectName: "leftMenu"
    }

    SoundWorkerQml {
        id: soundWorkerQml
        objectName: "soundWorker"
    }
}
