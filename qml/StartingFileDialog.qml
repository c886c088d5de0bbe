import QtQuick 2.12
import QtQuick.Dialogs 1.3
import LocalUrl 1.0

// A file dialog that opens in `startFolder`, or at home when that folder does not exist. The
// folder is given once the dialog is open: the widget dialog behind it takes no folder set before
// its first showing.
FileDialog {
    id: root

    property url startFolder: shortcuts.desktop

    function show() {
        open()
        folder = LocalUrl.existingFolder(startFolder, shortcuts.home)
    }
}
