import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Window 2.12

// The bookmarks as a grid of previews with names: a click opens the page in the system's browser,
// press and hold selects an entry for renaming or deleting.
Rectangle {
    id: favorites_list

    readonly property int previewWidth: getScaledValue(260)
    readonly property int minSpacing: getScaledValue(20)
    readonly property int scrollBarWidth: getScaledValue(20)
    readonly property int columns: Math.max(1, Math.floor((width - scrollBarWidth - 15) / (previewWidth + minSpacing)))
    readonly property int columnSpacing: Math.round(((width - scrollBarWidth - 10) - previewWidth * columns) / columns)
    property int selectedIndex: -1
    readonly property alias model: bookmarks
    readonly property alias grid: grid
    readonly property alias deleteDialog: delete_dialog

    color: "white"
    Behavior on opacity { NumberAnimation { duration: 200 } }

    function appendEntry(url, name, previewPath, binaryPath) {
        bookmarks.append({ "url": url, "name": name, "previewPath": previewPath, "binaryPath": binaryPath })
    }

    function clearSelection() {
        selectedIndex = -1
    }

    // Only web pages go out to the system's browser; the manager checks the address.
    function openPage(url) {
        if (browserManager.openWithSystemBrowser(url))
            Window.window.showMinimized()
    }

    Component.onCompleted: {
        browserFavorites.loadBookmarks(function(list) {
            for (var i = 0; i + 3 < list.length; i += 4)
                appendEntry(list[i], list[i + 1], list[i + 2], list[i + 3])
            browserFavorites.bookmarkId = bookmarks.count
        })
    }

    Connections {
        target: browserFavorites
        function onBookmarkAdded(url, name, previewPath, binaryPath) {
            favorites_list.appendEntry(url, name, previewPath, binaryPath)
        }
    }

    ListModel { id: bookmarks }

    GridView {
        id: grid
        objectName: "bookmarkGrid"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottom_line.top
        anchors.leftMargin: getScaledValue(30)
        anchors.topMargin: getScaledValue(30)
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: favorites_list.previewWidth + favorites_list.columnSpacing
        cellHeight: Math.round(favorites_list.previewWidth * 9 / 16) + getScaledValue(30) + getScaledValue(20)
        model: bookmarks

        ScrollBar.vertical: ScrollBar {
            width: favorites_list.scrollBarWidth
            policy: ScrollBar.AsNeeded
            contentItem: Rectangle {
                implicitWidth: favorites_list.scrollBarWidth
                radius: width / 2
                color: "#1f75de"
                visible: grid.contentHeight > grid.height
            }
        }

        delegate: Item {
            id: entry
            objectName: "bookmarkEntry"
            readonly property bool selected: favorites_list.selectedIndex === index
            property alias nameField: name_field
            width: favorites_list.previewWidth
            height: grid.cellHeight

            Rectangle {
                id: frame
                width: favorites_list.previewWidth
                height: Math.round(width * 9 / 16)
                radius: getScaledValue(5)
                color: entry.selected ? "#ededed" : "transparent"
                scale: entry_area.pressed ? 0.95 : 1
                Behavior on scale { NumberAnimation { duration: 200 } }

                Image {
                    anchors.fill: parent
                    anchors.margins: 3
                    source: model.previewPath
                    sourceSize: Qt.size(width, height)
                    fillMode: Image.PreserveAspectFit
                    mipmap: true
                    asynchronous: true
                    scale: entry.selected ? 0.96 : 1
                    Behavior on scale { NumberAnimation { duration: 200 } }
                }
                MouseArea {
                    id: entry_area
                    anchors.fill: parent
                    pressAndHoldInterval: 300
                    onPressAndHold: favorites_list.selectedIndex = index
                    onClicked: {
                        if (entry.selected) {
                            name_field.finishEdit()
                            favorites_list.clearSelection()
                        } else {
                            favorites_list.openPage(model.url)
                        }
                    }
                }
            }

            TextField {
                id: name_field
                objectName: "bookmarkNameField"
                property string oldName
                anchors.top: frame.bottom
                anchors.topMargin: getScaledValue(4)
                width: Math.min(implicitWidth, favorites_list.previewWidth)
                text: model.name
                readOnly: true
                font.family: "Calibri"
                font.pointSize: 12
                color: "#737373"
                background: Item {}
                leftPadding: 0
                rightPadding: 0
                Component.onCompleted: ensureVisible(0)

                function startEdit() {
                    oldName = text
                    readOnly = false
                    selectAll()
                    forceActiveFocus()
                }
                function finishEdit() {
                    if (readOnly)
                        return
                    readOnly = true
                    if (text.length === 0 || text === oldName) {
                        text = oldName
                    } else if (browserFavorites.renameBookmark(model.binaryPath, text)) {
                        bookmarks.setProperty(index, "name", text)
                    } else {
                        text = oldName
                    }
                    text = Qt.binding(function() { return model.name })
                    ensureVisible(0)
                }
                onEditingFinished: finishEdit()
            }
        }
    }

    Rectangle {
        id: bottom_line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: action_bar.top
        anchors.leftMargin: getScaledValue(20)
        anchors.rightMargin: getScaledValue(20)
        height: 1
        color: "#9DB2B2"
    }

    Row {
        id: action_bar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        height: getScaledValue(70)
        spacing: getScaledValue(40)
        opacity: favorites_list.selectedIndex >= 0 ? 1 : 0
        enabled: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Repeater {
            model: [
                { label: "Переименовать", icon: "qrc:/files/gallery/btn_rename.svg", action: "rename" },
                { label: "Удалить", icon: "qrc:/files/gallery/btn_delete.svg", action: "delete" }
            ]
            delegate: Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: getScaledValue(3)
                IconButton {
                    objectName: modelData.action + "Button"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: getScaledValue(35)
                    icon: modelData.icon
                    onClicked: {
                        var item = grid.itemAtIndex(favorites_list.selectedIndex)
                        if (!item)
                            return
                        if (modelData.action === "rename") {
                            item.nameField.startEdit()
                        } else {
                            delete_dialog.path = bookmarks.get(favorites_list.selectedIndex).binaryPath
                            delete_dialog.open()
                        }
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.label
                    color: "#737373"
                    font.family: "Calibri"
                    font.pointSize: 9
                }
            }
        }
    }

    DialogWindow {
        id: delete_dialog
        property string path
        Component.onCompleted: message.text = "Удалить закладку?"
        onAccepted: {
            // The list follows the file: an entry goes only when its file went.
            if (browserFavorites.deleteBookmark(path)) {
                for (var i = bookmarks.count - 1; i >= 0; --i)
                    if (bookmarks.get(i).binaryPath === path)
                        bookmarks.remove(i)
            }
            favorites_list.clearSelection()
        }
    }
}
