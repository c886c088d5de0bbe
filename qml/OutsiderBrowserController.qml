import QtQuick 2.12
import QtQuick.Window 2.12 as QW

// The one close button floating over the kiosk browser while the main window lets input through.
QW.Window {
    id: controller

    // The main window's top menu, whose upper right corner the button sits in.
    property Item anchorItem
    readonly property int buttonSize: getScaledValue(40)

    signal deferredСloseBrowser()

    flags: Qt.FramelessWindowHint | Qt.SplashScreen
    modality: Qt.ApplicationModal
    color: "transparent"
    width: buttonSize
    height: buttonSize
    opacity: 0
    Behavior on opacity { NumberAnimation { duration: 100 } }

    // Into the anchor item's upper right corner. Called before it shows: the item's place on the
    // screen is known only once the editor screen is laid out, and no binding follows it there.
    function placeOverAnchor() {
        var corner = anchorItem.mapToGlobal(0, 0)
        x = Math.round(corner.x + anchorItem.width - 1.2 * buttonSize)
        y = Math.round(corner.y)
    }

    onVisibleChanged: {
        if (visible)
            opacity = 1
    }
    onOpacityChanged: {
        if (opacity === 0)
            visible = false
    }

    IconButton {
        objectName: "closeBrowserButton"
        anchors.fill: parent
        size: controller.buttonSize
        icon: "qrc:/files/top_menu/close_app_btn.svg"
        onClicked: controller.deferredСloseBrowser()
    }
}
