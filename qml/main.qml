import QtQuick 2.12
import QtQuick.Window 2.12

// The editor screen: for now the page area on white, centred as on the real screen.
Item {
    id: main_screen
    objectName: "mainScreen"

    Rectangle {
        id: page_area
        anchors.centerIn: parent
        width: Math.round(Screen.width * 0.5979)
        height: Math.round(width * 0.7064)
        color: "white"
        border.color: "#9DB2B2"
    }
}
