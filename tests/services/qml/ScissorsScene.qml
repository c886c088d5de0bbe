import QtQuick 2.12
import "qrc:/"

// The cut-out window over a stand-in editor screen of 1280 × 720 that records its two signals.
Item {
    id: main_screen
    objectName: "mainScreen"
    width: 1280
    height: 720
    property var events: []
    property var rois: []

    QtObject {
        id: right_menu
        objectName: "rightMenu"
        property bool isShow: true
        property bool isLocked: true
        function toggleState() { isShow = !isShow }
    }

    ScissorsWindow {
        id: scissors_window
        objectName: "scissorsWindow"
        onTakeDesktopScreenshot: {
            main_screen.rois = main_screen.rois.concat([roi])
            main_screen.events = main_screen.events.concat(["takeDesktopScreenshot"])
            main_screen.cutOut(roi)
        }
        onEndCutting: main_screen.events = main_screen.events.concat(["endCutting"])
    }

    // Where the editor screen hands the rectangle to the canvas; the test answers it.
    signal cutOut(var roi)
}
