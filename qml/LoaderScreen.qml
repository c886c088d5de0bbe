import QtQuick 2.12
import QtQuick.Window 2.12

// The root window. It shows the busy popup from its first frame and loads the editor screen one
// second after start (at once in a development build); the popup closes two seconds after the
// editor screen has loaded, or stays for the read-only reader of a file given on the command line.
Window {
    id: main_window

    property alias loading_popup: loading_popup
    signal loadReader()

    flags: Qt.Window | Qt.FramelessWindowHint
    x: 0
    y: 0
    width: Screen.width + 1
    height: Screen.height + 1
    title: qsTr("Пейджмур")
    // White from the start: a transparent colour before the window exists would ask for an alpha
    // channel, which is drawn black where no compositor runs. The program asks for the alpha
    // channel itself where one runs, so hideAll() can still let the desktop show through.
    color: "#FFFFFFFF"
    visible: true

    onActiveChanged: clipboardObserver.clearFormatingText()

    Component.onCompleted: {
        loading_popup.open()
        if (RELEASE_BUILD)
            load_timer.start()
        else
            loadEditorScreen()
    }

    function loadEditorScreen() {
        loading_popup.open()
        main_loader.active = true
    }

    Loader {
        id: main_loader
        objectName: "mainLoader"
        anchors.fill: parent
        active: false
        // Synchronous: the panels count on their repeated items existing once they are complete.
        // The load blocks the window, which by then shows the dots.
        asynchronous: false
        visible: status === Loader.Ready
        source: "qrc:/main.qml"
        onLoaded: {
            if (initialFileToOpen != "")
                main_window.loadReader()
            else
                close_timer.start()
        }
    }

    LoadingPopup {
        id: loading_popup
        objectName: "loadingPopup"
    }

    Timer {
        id: load_timer
        interval: 1000
        onTriggered: main_window.loadEditorScreen()
    }

    Timer {
        id: close_timer
        interval: 2000
        onTriggered: loading_popup.close()
    }
}
