import QtQuick 2.12
import QtQuick.Controls 2.12

// Minimise and close buttons at the top right; shown while the right menu is expanded.
Item {
    id: top_menu

    property alias saveChangesDialog: save_changes_dialog
    signal minimized()
    signal exitAction()

    function showButtons(isShow) {
        minimize_button.button_body.opacity = isShow ? 1 : 0
        close_button.button_body.opacity = isShow ? 1 : 0
    }

    width: row.width
    height: row.height

    Row {
        id: row
        spacing: getScaledValue(10)

        UIButton {
            id: minimize_button
            objectName: "minimizeButton"
            scale_factor: getScaledValue(40) / 64
            button_body.icon.source: "qrc:/files/top_menu/minimize_app_btn.svg"
            button_body.opacity: 0
            onClicked: top_menu.minimized()
        }
        UIButton {
            id: close_button
            objectName: "closeButton"
            scale_factor: getScaledValue(40) / 64
            button_body.icon.source: "qrc:/files/top_menu/close_app_btn.svg"
            button_body.opacity: 0
            onClicked: top_menu.exitAction()
        }
    }

    DialogWindow {
        id: save_changes_dialog
        objectName: "saveChangesDialog"
        parent: Overlay.overlay
    }
}
