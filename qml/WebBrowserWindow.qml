import QtQuick 2.12
import QtQuick.Controls 2.12
import QtWebEngine 1.10

// The window "Интернет": an address typed here loads into a page view that the user sees only as
// the live preview of the add-bookmark panel; the bookmark list fills the content area.
ResizableWindow {
    id: browser_window

    readonly property alias addressField: address_field
    readonly property alias webView: web_view
    readonly property alias bookmarkPanel: bookmark_panel
    readonly property alias favoritesList: favorites_list
    property bool isPanelOpen: false

    minWidth: getScaledValue(960)
    minHeight: getScaledValue(720)
    width: minWidth + 30
    height: minHeight + 30

    function show() {
        opacity = 1
        centerInParent()
    }

    function close() {
        opacity = 0
        if (typeof paint_canvas !== "undefined")
            paint_canvas.forceActiveFocus()
    }

    function loadTypedAddress() {
        web_view.url = utils.fromUserInput(address_field.text)
    }

    function openPanel() {
        isPanelOpen = true
    }

    function closePanel() {
        isPanelOpen = false
    }

    // Takes the left and right buttons so no press reaches the canvas below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
    }

    // Header: title, maximize and close; dragging it moves the window.
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: getScaledValue(60)

        MouseArea {
            anchors.fill: parent
            drag.target: browser_window.isMaximized ? null : browser_window
            drag.minimumX: browser_window.availableArea.x
            drag.minimumY: browser_window.availableArea.y
            drag.maximumX: browser_window.availableArea.x + browser_window.availableArea.width - browser_window.width
            drag.maximumY: browser_window.availableArea.y + browser_window.availableArea.height - browser_window.height
        }
        Text {
            x: Math.round(parent.width / 3)
            width: Math.round(parent.width / 3)
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Интернет"
            font.family: "Calibri"
            font.pointSize: getScaledValue(24)
            color: "#a3a3a2"
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: getScaledValue(15)
            anchors.verticalCenter: parent.verticalCenter
            spacing: getScaledValue(10)
            IconButton {
                objectName: "maximizeButton"
                size: getScaledValue(40)
                checkable: true
                checked: browser_window.isMaximized
                icon: checked ? "qrc:/files/browser/btn_window_size_max_restore.svg" : "qrc:/files/browser/btn_window_size_max.svg"
                onClicked: browser_window.setMaximized(!browser_window.isMaximized)
            }
            Rectangle {
                width: getScaledValue(40)
                height: width
                radius: width / 2
                color: "white"
                IconButton {
                    objectName: "closeButton"
                    anchors.fill: parent
                    size: parent.width
                    icon: "qrc:/files/top_menu/close_app_btn.svg"
                    onClicked: browser_window.close()
                }
            }
        }
    }

    Rectangle {
        id: header_line
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: "#9DB2B2"
    }

    // Address row: the address field and the bookmark button.
    Item {
        id: address_row
        anchors.top: header_line.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: getScaledValue(15)
        height: getScaledValue(45)

        Rectangle {
            anchors.left: parent.left
            anchors.right: bookmark_button.left
            anchors.rightMargin: getScaledValue(15)
            anchors.verticalCenter: parent.verticalCenter
            height: getScaledValue(35)
            radius: getScaledValue(7)
            border.color: "#CAE0E8"

            TextField {
                id: address_field
                objectName: "addressField"
                anchors.fill: parent
                rightPadding: getScaledValue(40)
                font.family: "Calibri"
                font.pointSize: getScaledValue(14)
                color: "black"
                selectedTextColor: "#ffffff"
                selectionColor: "#0078d7"
                placeholderText: "Введите адрес сайта"
                selectByMouse: true
                background: Item {}
                onAccepted: {
                    browser_window.loadTypedAddress()
                    browser_window.openPanel()
                }
                onTextChanged: browser_window.closePanel()
                onPressAndHold: context_menu.popupAt(event.x, event.y)

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    // The field's I-beam shows through.
                    cursorShape: undefined
                    onReleased: context_menu.popupAt(mouse.x, mouse.y)
                }
            }
        }

        IconButton {
            id: bookmark_button
            objectName: "bookmarkButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            size: getScaledValue(45)
            enabled: address_field.text.length > 0
            opacity: enabled ? 1 : 0.3
            icon: "qrc:/files/browser/btn_bookmark.svg"
            onClicked: {
                if (browser_window.isPanelOpen) {
                    browser_window.closePanel()
                } else {
                    browser_window.loadTypedAddress()
                    browser_window.openPanel()
                }
            }
        }
    }

    AddressContextMenu {
        id: context_menu
        field: address_field
    }

    Rectangle {
        id: address_line
        anchors.top: address_row.bottom
        anchors.topMargin: getScaledValue(15)
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: "#9DB2B2"
    }

    // Content: the page view with the bookmark list over it.
    Item {
        id: content
        anchors.top: address_line.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        clip: true

        WebEngineView {
            id: web_view
            anchors.fill: parent
        }
        BrowserFavoritesList {
            id: favorites_list
            anchors.fill: parent
        }
    }

    // The add-bookmark panel, hanging below the bookmark button.
    Image {
        id: bookmark_panel
        objectName: "bookmarkPanel"
        z: 10
        width: getScaledValue(280)
        height: panel_column.height + 2 * getScaledValue(10) + getScaledValue(10)
        anchors.right: address_row.right
        anchors.rightMargin: -getScaledValue(15)
        anchors.top: address_row.bottom
        source: "qrc:/files/browser/bookmark_add_background.svg"
        sourceSize: Qt.size(width, height)
        opacity: browser_window.isPanelOpen ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: panel_column
            x: getScaledValue(10)
            y: getScaledValue(20)
            width: parent.width - 2 * getScaledValue(10)
            spacing: getScaledValue(10)

            ShaderEffectSource {
                id: preview
                objectName: "bookmarkPreview"
                width: parent.width
                height: Math.round(width * 9 / 16)
                sourceItem: web_view
                sourceRect: Qt.rect(0, 0, web_view.width, web_view.width * 9 / 16)
                textureSize: Qt.size(width * 2, height * 2)
                mipmap: true
                smooth: true
                live: browser_window.isPanelOpen
            }

            Rectangle {
                width: parent.width
                height: getScaledValue(30)
                radius: getScaledValue(5)
                border.color: "#CAE0E8"

                TextInput {
                    id: name_field
                    objectName: "bookmarkName"
                    anchors.fill: parent
                    anchors.leftMargin: getScaledValue(5)
                    anchors.rightMargin: getScaledValue(5)
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    maximumLength: 100
                    font.family: "Calibri"
                    font.pointSize: getScaledValue(12)
                    selectByMouse: true
                    // A plain text input shows no I-beam of its own.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.NoButton
                        cursorShape: Qt.IBeamCursor
                    }

                    Connections {
                        target: web_view
                        function onTitleChanged() { name_field.text = web_view.title }
                    }
                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: name_field.text.length === 0
                        opacity: 0.5
                        text: "Введите название"
                        font: name_field.font
                    }
                }
            }

            Rectangle {
                id: done_button
                objectName: "doneButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: getScaledValue(96)
                height: getScaledValue(20)
                radius: 5
                color: "#5ab039"
                enabled: name_field.text.length > 0
                opacity: enabled ? 1 : 0.3
                scale: done_area.pressed ? 0.9 : 1

                Text {
                    anchors.centerIn: parent
                    text: "Готово"
                    color: "white"
                    font.family: "Calibri"
                    font.pixelSize: getScaledValue(14)
                }
                MouseArea {
                    id: done_area
                    anchors.fill: parent
                    onClicked: {
                        var pageUrl = web_view.url
                        var name = name_field.text
                        preview.grabToImage(function(result) {
                            browserFavorites.addBookmark(pageUrl, name, result)
                            notification.show("Закладка сохранена")
                            name_field.text = ""
                            browser_window.closePanel()
                        })
                    }
                }
            }
        }
    }

    // While the panel is open a press outside it closes it; the press still reaches what lies below.
    MouseArea {
        anchors.fill: parent
        z: 20
        // No cursor of its own: a MouseArea's arrow would hide the cursors beneath, even while it
        // takes no presses.
        cursorShape: undefined
        enabled: browser_window.isPanelOpen
        onPressed: {
            var p = mapToItem(bookmark_panel, mouse.x, mouse.y)
            if (p.x < 0 || p.y < 0 || p.x > bookmark_panel.width || p.y > bookmark_panel.height)
                browser_window.closePanel()
            mouse.accepted = false
        }
    }
}
