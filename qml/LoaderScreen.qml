import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12

// The root window: shows the busy indicator and loads the editor screen one second after start.
Window {
    id: main_window

    property alias loading_popup: loadingPopup
    signal loadReader()

    flags: Qt.Window | Qt.FramelessWindowHint
    x: 0
    y: 0
    width: Screen.width + 1
    height: Screen.height + 1
    title: qsTr("Пейджмур")
    color: created ? "#FFFFFFFF" : "#00000000"
    visible: true

    property bool created: false
    Component.onCompleted: {
        created = true
        console.info("initialFileToOpen: " + initialFileToOpen)
    }

    Loader {
        id: mainLoader
        anchors.fill: parent
        active: false
        asynchronous: false
        source: "qrc:/main.qml"
    }

    Popup {
        id: loadingPopup
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        background: Item {}
        BusyIndicator {
            running: loadingPopup.opened
        }
    }

    Timer {
        interval: 1000
        running: true
        onTriggered: {
            loadingPopup.open()
            mainLoader.active = true
        }
    }

    Timer {
        interval: 2000
        running: true
        onTriggered: loadingPopup.close()
    }
}
