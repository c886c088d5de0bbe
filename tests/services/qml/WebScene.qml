import QtQuick 2.12
import "qrc:/"

// The web window in a stand-in editor screen (1920 × 1080 at scale 1).
Item {
    id: main_screen
    width: 1920
    height: 1080
    property real global_scale: 1
    function getScaledValue(val) { return Math.round(val * global_scale) }

    Rectangle { anchors.fill: parent; color: "#e8eef0" }

    Item {
        id: paint_canvas
        objectName: "paintCanvas"
        anchors.fill: parent
        focus: true
    }

    QtObject {
        id: notification
        objectName: "notification"
        property var texts: []
        function show(text) { texts = texts.concat([text]) }
    }

    WebBrowserWindow {
        id: browser_window
        objectName: "browserWindow"
    }

    // The top menu, whose upper right corner holds the kiosk browser's close button.
    Item {
        id: top_menu
        x: 1500
        y: 10
        width: 400
        height: 60
    }

    OutsiderBrowserController {
        id: browserController
        objectName: "browserController"
        anchorItem: top_menu
        property int closeRequests: 0
        onDeferredСloseBrowser: closeRequests++
    }
}
