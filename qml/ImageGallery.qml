import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import Qt.labs.folderlistmodel 2.12
import LocalUrl 1.0

// "Библиотека": the picture library below its root folder. Tiles of pictures and folders; the
// window's own clipboard of entries; pictures go to the page as layers, as a gallery, as the
// spread's background or as the book's underlay.
Rectangle {
    id: galleryWindow

    property int minWidth: getScaledValue(900)
    property int minHeight: getScaledValue(530)
    property int galleryImgWidth: getScaledValue(160)
    property var imageNameFilters: ["*.png", "*.jpg", "*.gif", "*.PNG", "*.JPG", "*.jpeg", "*.JPEG"]
    property url rootFolder: pathSingleton.getPituresLocationUrl()
    property string currentFolder: rootFolder
    property string prevChildFolder: ""
    property var selectedElements: []
    property var copiedElements: []
    property bool cutElements: false
    property rect normalArea

    // What the selection holds: files, counting those directly in selected folders, and folders.
    property int selectedFileCount: 0
    property int selectedFolderCount: 0
    readonly property bool isRoot: currentFolder === String(rootFolder)
    readonly property bool editingSelected: selectedElements.length === 1 && selectedElements[0].editing

    signal addElementsToCanvas(var elements)
    signal addGalleryToCanvas(var elements)
    signal setBackgroundImage(var imgPath)
    signal setCoverImage(var imgPath)

    component BarButton: Item {
        id: barButton

        property alias source: barIcon.source
        property alias text: barLabel.text
        property bool shown: true
        signal clicked()

        width: getScaledValue(64)
        height: barIcon.height + getScaledValue(3) + barLabel.height
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Image {
            id: barIcon
            anchors.horizontalCenter: parent.horizontalCenter
            width: getScaledValue(40)
            height: width
            sourceSize: Qt.size(width, height)
            scale: barMouse.pressed ? 0.9 : 1
            Behavior on scale { NumberAnimation { duration: 200 } }
        }
        Text {
            id: barLabel
            anchors.top: barIcon.bottom
            anchors.topMargin: getScaledValue(3)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            font.family: "Calibri"
            font.pixelSize: getScaledValue(12)
            color: "#737373"
        }
        MouseArea {
            id: barMouse
            anchors.fill: parent
            onClicked: barButton.clicked()
        }
    }

    function show() {
        opacity = 1
        if (parent) {
            x = Math.floor((parent.width - width) / 2)
            y = Math.floor((parent.height - height) / 2)
        }
    }

    function hide() {
        opacity = 0
        if (typeof paint_canvas !== "undefined")
            paint_canvas.forceActiveFocus()
    }

    function openDeleteFileDialog() {
        deleteDialog.open()
    }

    function tiles() {
        var out = []
        for (var i = 0; i < tileRepeater.count; ++i) {
            var tile = tileRepeater.itemAt(i)
            if (tile)
                out.push(tile)
        }
        return out
    }

    function tileWithPath(path) {
        var all = tiles()
        for (var i = 0; i < all.length; ++i) {
            if (all[i].filePath === path)
                return all[i]
        }
        return null
    }

    function selectedPaths() {
        var out = []
        for (var i = 0; i < selectedElements.length; ++i)
            out.push(selectedElements[i].filePath)
        return out
    }

    function setTileSelected(tile, selected) {
        if (tile.selected === selected)
            return
        tile.selected = selected
        var list = selectedElements.slice()
        if (selected) {
            list.push(tile)
        } else {
            list.splice(list.indexOf(tile), 1)
            if (tile.editing)
                tile.commitRename()
        }
        selectedElements = list
        updateSelectionCounts()
    }

    function deselectAll() {
        var list = selectedElements.slice()
        for (var i = 0; i < list.length; ++i)
            setTileSelected(list[i], false)
        grid.isUniqueSelection = false
    }

    function selectAll() {
        grid.isUniqueSelection = false
        var all = tiles()
        for (var i = 0; i < all.length; ++i) {
            if (all[i].visible)
                setTileSelected(all[i], true)
        }
    }

    function updateSelectionCounts() {
        var files = 0, folders = 0
        for (var i = 0; i < selectedElements.length; ++i) {
            if (selectedElements[i].isFolder) {
                folders++
                files += gallery.getNumFilesInFolder(selectedElements[i].filePath)
            } else {
                files++
            }
        }
        selectedFileCount = files
        selectedFolderCount = folders
    }

    function scrollToTile(tile) {
        var top = tile.mapToItem(grid, 0, 0).y
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
    }

    // A tile's entry changed name; it is scrolled to and selected once the model has the new name.
    function startRename(tile) {
        tile.editing = true
        tile.nameField.readOnly = false
        tile.nameField.selectAll()
        tile.nameField.forceActiveFocus()
    }

    function goUp() {
        var parentFolder = currentFolder.substring(0, currentFolder.lastIndexOf("/"))
        prevChildFolder = gallery.getNavigationText(currentFolder, parentFolder)
        currentFolder = parentFolder
    }

    function createFolder() {
        var path = gallery.addFolder(currentFolder)
        if (path !== "")
            grid.newFilePath = String(LocalUrl.fromPath(path))
    }

    function addFiles(fileUrls) {
        for (var i = 0; i < fileUrls.length; ++i) {
            var path = gallery.addFile(fileUrls[i], currentFolder)
            if (path !== "")
                grid.newFilePath = String(LocalUrl.fromPath(path))
        }
    }

    function paste() {
        for (var i = 0; i < copiedElements.length; ++i)
            gallery.pasteFile(copiedElements[i], currentFolder, cutElements)
        if (cutElements)
            copiedElements = []
    }

    width: minWidth + 30
    height: minHeight + 30
    color: "white"
    border.color: "#9DB2B2"
    border.width: 1
    radius: getScaledValue(18)
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    onCurrentFolderChanged: {
        deselectAll()
        flick.contentY = 0
        breadcrumb.text = "Главная страница" + (gallery.getNavigationText(currentFolder, rootFolder) === "."
                                                  ? "" : " / " + gallery.getNavigationText(currentFolder, rootFolder))
    }
    Component.onCompleted: currentFolderChanged()

    ParallelAnimation {
        id: geometryAnimation
        property rect target
        NumberAnimation { target: galleryWindow; property: "x"; to: geometryAnimation.target.x; duration: 200; easing.type: Easing.InOutQuad }
        NumberAnimation { target: galleryWindow; property: "y"; to: geometryAnimation.target.y; duration: 200; easing.type: Easing.InOutQuad }
        NumberAnimation { target: galleryWindow; property: "width"; to: geometryAnimation.target.width; duration: 200; easing.type: Easing.InOutQuad }
        NumberAnimation { target: galleryWindow; property: "height"; to: geometryAnimation.target.height; duration: 200; easing.type: Easing.InOutQuad }
    }

    // Catches presses on the window so they never reach the page below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: deselectAll()
    }

    FolderListModel {
        id: folderModel
        folder: currentFolder
        showDirs: true
        showDirsFirst: false
        sortField: FolderListModel.Type
        nameFilters: imageNameFilters
        caseSensitive: true

        onCountChanged: grid.entriesChanged()
    }

    Connections {
        target: folderModel
        function onDataChanged() {
            deselectAll()
            if (grid.renamePath !== "")
                Qt.callLater(grid.showRenamed)
        }
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: getScaledValue(5)
        height: getScaledValue(50)

        MouseArea {
            anchors.fill: parent
            drag.target: galleryWindow
            drag.minimumX: 0
            drag.minimumY: 0
            drag.maximumX: galleryWindow.parent ? galleryWindow.parent.width - galleryWindow.width : 0
            drag.maximumY: galleryWindow.parent ? galleryWindow.parent.height - galleryWindow.height : 0
        }

        Text {
            anchors.centerIn: parent
            width: parent.width / 3
            horizontalAlignment: Text.AlignHCenter
            text: "Библиотека"
            font.family: "Calibri"
            font.pointSize: getScaledValue(24)
            color: "#a3a3a2"
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: getScaledValue(10)

            Image {
                id: maximiseButton
                objectName: "maximiseButton"
                property bool checked: false
                width: getScaledValue(48)
                height: width
                sourceSize: Qt.size(width, height)
                source: checked ? "qrc:/files/browser/btn_window_size_max_restore.svg"
                                : "qrc:/files/browser/btn_window_size_max.svg"
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        maximiseButton.checked = !maximiseButton.checked
                        if (maximiseButton.checked) {
                            normalArea = Qt.rect(galleryWindow.x, galleryWindow.y, galleryWindow.width, galleryWindow.height)
                            galleryWindow.z = 2
                            geometryAnimation.target = Qt.rect(0, 0, galleryWindow.parent.width, galleryWindow.parent.height)
                        } else {
                            galleryWindow.z = 0
                            geometryAnimation.target = normalArea
                        }
                        geometryAnimation.restart()
                    }
                }
            }
            Rectangle {
                objectName: "closeButton"
                width: getScaledValue(40)
                height: width
                radius: width / 2
                color: "white"
                Image {
                    anchors.fill: parent
                    sourceSize: Qt.size(width, height)
                    source: "qrc:/files/top_menu/close_app_btn.svg"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: hide()
                }
            }
        }
    }

    Rectangle {
        id: topLine
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: getScaledValue(20)
        anchors.rightMargin: getScaledValue(20)
        height: 1
        color: "#9DB2B2"
    }

    Row {
        id: controls
        anchors.top: topLine.bottom
        anchors.topMargin: getScaledValue(8)
        anchors.left: parent.left
        anchors.leftMargin: getScaledValue(20)
        spacing: getScaledValue(15)

        Image {
            objectName: "homeButton"
            height: getScaledValue(50)
            width: height
            sourceSize: Qt.size(width, height)
            source: "qrc:/files/gallery/btn_home.svg"
            visible: !isRoot
            MouseArea {
                anchors.fill: parent
                onClicked: currentFolder = String(rootFolder)
            }
        }
        Image {
            objectName: "backButton"
            height: getScaledValue(50)
            width: height
            sourceSize: Qt.size(width, height)
            source: "qrc:/files/gallery/btn_back.svg"
            visible: !isRoot
            MouseArea {
                anchors.fill: parent
                onClicked: goUp()
            }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: getScaledValue(300)
            height: getScaledValue(35)
            radius: getScaledValue(7)
            border.color: "#CAE0E8"
            TextInput {
                id: searchField
                objectName: "searchField"
                anchors.fill: parent
                anchors.leftMargin: getScaledValue(10)
                verticalAlignment: TextInput.AlignVCenter
                font.pointSize: getScaledValue(14)
                clip: true
                // A plain text input shows no I-beam of its own.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.IBeamCursor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Начните поиск..."
                    color: "#a3a3a2"
                    font: searchField.font
                    visible: searchField.text === ""
                }
            }
        }
        BarButton {
            objectName: "createFolderButton"
            source: "qrc:/files/gallery/create_folder.svg"
            text: "Создать папку"
            onClicked: createFolder()
        }
        BarButton {
            objectName: "addFileButton"
            source: "qrc:/files/gallery/add_file.svg"
            text: "Добавить файл"
            onClicked: {
                if (typeof keyboard !== "undefined" && keyboard.appEnabled)
                    utils.showKeyboard()
                fileDialog.open()
            }
        }
    }

    Text {
        id: breadcrumb
        objectName: "breadcrumb"
        anchors.top: controls.bottom
        anchors.topMargin: getScaledValue(5)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: getScaledValue(20)
        anchors.rightMargin: getScaledValue(20)
        font.pointSize: getScaledValue(16)
        color: "#737373"
        elide: Text.ElideMiddle
    }

    Flickable {
        id: flick
        anchors.top: breadcrumb.bottom
        anchors.topMargin: getScaledValue(5)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomLine.top
        anchors.margins: getScaledValue(5)
        clip: true
        contentWidth: width
        contentHeight: Math.max(grid.height, height)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            width: getScaledValue(20)
            contentItem: Rectangle {
                implicitWidth: getScaledValue(20)
                radius: width / 2
                color: "#1f75de"
            }
        }

        MouseArea {
            width: flick.width
            height: flick.contentHeight
            onPressed: grid.forceActiveFocus()
            onClicked: deselectAll()
        }

        Grid {
            id: grid
            objectName: "grid"

            property bool isUniqueSelection: false
            property string newFilePath: ""
            property string renamePath: ""
            readonly property real areaWidth: flick.width

            function entriesChanged() {
                deselectAll()
                if (renamePath !== "")
                    Qt.callLater(showRenamed)
                var all = tiles()
                for (var i = 0; i < all.length; ++i) {
                    var tile = all[i]
                    if (prevChildFolder !== "" && tile.isFolder && tile.fileName === prevChildFolder) {
                        prevChildFolder = ""
                        setTileSelected(tile, true)
                        isUniqueSelection = true
                    }
                    if (newFilePath !== "" && tile.filePath === newFilePath) {
                        newFilePath = ""
                        isUniqueSelection = false
                        setTileSelected(tile, true)
                        if (tile.isFolder)
                            startRename(tile)
                        Qt.callLater(scrollToTile, tile)
                    }
                }
            }

            function showRenamed() {
                var tile = tileWithPath(renamePath)
                if (!tile)
                    return
                scrollToTile(tile)
                setTileSelected(tile, true)
                renamePath = ""
                isUniqueSelection = false
            }

            columns: Math.max(1, Math.floor((areaWidth - scrollBar.width - 15) / (galleryImgWidth + getScaledValue(20))))
            spacing: Math.round(((areaWidth - scrollBar.width - 10) - galleryImgWidth * columns) / columns)
            padding: getScaledValue(20)

            move: Transition {
                NumberAnimation { properties: "x,y"; duration: 200 }
            }

            Repeater {
                id: tileRepeater
                model: folderModel

                delegate: Item {
                    id: tile

                    property string fileName: model.fileName
                    property bool isFolder: model.fileIsDir
                    property string filePath: currentFolder + "/" + model.fileName
                    property string displayName: isFolder ? model.fileName : model.fileBaseName
                    property bool selected: false
                    property bool editing: false
                    property alias nameField: nameField

                    function commitRename() {
                        editing = false
                        nameField.readOnly = true
                        var result = gallery.renameFile(filePath, nameField.text)
                        if (result === "")
                            nameField.text = displayName
                        else
                            grid.renamePath = String(LocalUrl.fromPath(result))
                    }

                    objectName: "tile:" + model.fileName
                    width: galleryImgWidth
                    height: frame.height + nameField.height + getScaledValue(4)
                    visible: searchField.text === "" ||
                             displayName.toUpperCase().indexOf(searchField.text.toUpperCase()) >= 0
                    onVisibleChanged: {
                        if (!visible && selected) {
                            setTileSelected(tile, false)
                            grid.isUniqueSelection = false
                        }
                    }
                    onDisplayNameChanged: {
                        if (!editing)
                            nameField.text = displayName
                    }

                    Rectangle {
                        id: frame
                        width: galleryImgWidth
                        height: Math.round(galleryImgWidth * 9 / 16)
                        radius: getScaledValue(5)
                        color: tile.selected ? "#ededed" : "transparent"
                        scale: tileMouse.pressed ? 0.95 : 1
                        Behavior on scale { NumberAnimation { duration: 100 } }

                        Image {
                            id: picture
                            anchors.fill: parent
                            anchors.margins: tile.selected ? getScaledValue(6) : getScaledValue(3)
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                            sourceSize: Qt.size(frame.width, frame.height)
                            source: tile.isFolder ? "qrc:/files/gallery/folder_icon.svg" : model.fileURL
                        }

                        Row {
                            anchors.centerIn: parent
                            spacing: getScaledValue(6)
                            visible: picture.status === Image.Loading
                            Repeater {
                                model: 3
                                Rectangle {
                                    width: getScaledValue(8)
                                    height: width
                                    radius: width / 2
                                    color: "#9DB2B2"
                                    SequentialAnimation on y {
                                        running: picture.status === Image.Loading
                                        loops: Animation.Infinite
                                        PauseAnimation { duration: index * 120 }
                                        NumberAnimation { from: 0; to: -getScaledValue(6); duration: 200 }
                                        NumberAnimation { from: -getScaledValue(6); to: 0; duration: 200 }
                                    }
                                }
                            }
                        }

                        MouseArea {
                            id: tileMouse
                            anchors.fill: parent
                            pressAndHoldInterval: 300
                            onPressed: grid.forceActiveFocus()
                            onClicked: {
                                if (tile.editing || (editingSelected && selectedElements[0] !== tile))
                                    return
                                if (selectedElements.length > 0 && !grid.isUniqueSelection) {
                                    setTileSelected(tile, !tile.selected)
                                } else if (tile.isFolder) {
                                    if (!tile.selected)
                                        currentFolder = tile.filePath
                                    else
                                        setTileSelected(tile, false)
                                } else if (!tile.selected) {
                                    deselectAll()
                                    setTileSelected(tile, true)
                                    grid.isUniqueSelection = true
                                } else {
                                    if (selectedElements.length === 1)
                                        grid.isUniqueSelection = false
                                    setTileSelected(tile, false)
                                }
                            }
                            onPressAndHold: {
                                if (tile.editing)
                                    return
                                if (!tile.selected || grid.isUniqueSelection) {
                                    grid.isUniqueSelection = false
                                    setTileSelected(tile, true)
                                }
                            }
                        }

                        Rectangle {
                            objectName: "checkBox"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: getScaledValue(4)
                            width: getScaledValue(22)
                            height: width
                            radius: width / 2
                            border.color: "white"
                            color: "#AA000000"
                            visible: selectedElements.length > 0 && !grid.isUniqueSelection
                            Image {
                                anchors.fill: parent
                                sourceSize: Qt.size(width, height)
                                source: "qrc:/files/gallery/gallery_select_element_check.svg"
                                visible: tile.selected
                            }
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -10
                                onPressed: setTileSelected(tile, !tile.selected)
                            }
                        }
                    }

                    TextEdit {
                        id: nameField
                        objectName: "nameField"
                        anchors.top: frame.bottom
                        anchors.topMargin: getScaledValue(4)
                        width: galleryImgWidth
                        horizontalAlignment: TextEdit.AlignHCenter
                        wrapMode: TextEdit.WrapAnywhere
                        readOnly: true
                        selectByMouse: !readOnly
                        color: "#737373"
                        font.family: "Calibri"
                        font.pixelSize: getScaledValue(14)
                        text: tile.displayName
                        Keys.onReturnPressed: tile.commitRename()
                        Keys.onEnterPressed: tile.commitRename()

                        MouseArea {
                            anchors.fill: parent
                            enabled: !nameField.readOnly
                            acceptedButtons: Qt.RightButton
                            // The I-beam while the name is edited.
                            cursorShape: nameField.readOnly ? undefined : Qt.IBeamCursor
                            pressAndHoldInterval: 300
                            onReleased: nameMenu.openAt(nameField, mouse.x, mouse.y)
                            onPressAndHold: nameMenu.openAt(nameField, mouse.x, mouse.y)
                        }
                    }
                }
            }
        }
    }

    // Copy, cut, paste and clear for the name being edited.
    Popup {
        id: nameMenu
        property var field: null
        function openAt(target, px, py) {
            field = target
            var p = target.mapToItem(galleryWindow, px, py)
            x = p.x
            y = p.y
            open()
        }
        padding: getScaledValue(8)
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onClosed: if (field) field.forceActiveFocus()
        background: Rectangle { color: "white"; border.color: "#9DB2B2"; radius: 16 }
        contentItem: Column {
            spacing: getScaledValue(4)
            Repeater {
                model: [
                    { text: "Копировать", icon: "btn_copy.svg", action: "copy" },
                    { text: "Вырезать", icon: "btn_cut.svg", action: "cut" },
                    { text: "Вставить", icon: "btn_paste.svg", action: "paste" },
                    { text: "Очистить всё", icon: "btn_clear.svg", action: "clear" }
                ]
                Item {
                    id: entry
                    objectName: "nameMenu_" + modelData.action
                    property bool active: !nameMenu.field ? false
                        : modelData.action === "paste" ? nameMenu.field.canPaste
                        : modelData.action === "clear" ? nameMenu.field.text !== ""
                        : nameMenu.field.selectedText !== ""
                    width: entryRow.width
                    height: entryRow.height
                    opacity: active ? 1 : 0.5
                    Row {
                        id: entryRow
                        spacing: getScaledValue(8)
                        Image {
                            width: getScaledValue(24)
                            height: width
                            sourceSize: Qt.size(width, height)
                            source: "qrc:/files/context_menu/" + modelData.icon
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            color: "#737373"
                            font.pixelSize: getScaledValue(14)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: entry.active
                        onClicked: {
                            var f = nameMenu.field
                            if (modelData.action === "copy") f.copy()
                            else if (modelData.action === "cut") f.cut()
                            else if (modelData.action === "paste") f.paste()
                            else f.clear()
                            nameMenu.close()
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomLine
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: getScaledValue(5)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: getScaledValue(20)
        anchors.rightMargin: getScaledValue(20)
        height: 1
        color: "#9DB2B2"
    }

    Item {
        id: bottomBar
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: getScaledValue(15)
        anchors.rightMargin: getScaledValue(15)
        anchors.bottomMargin: getScaledValue(10)
        height: getScaledValue(80)

        Row {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            spacing: getScaledValue(5)
            BarButton {
                objectName: "copyButton"
                source: "qrc:/files/gallery/btn_copy.svg"
                text: "Копировать"
                shown: selectedElements.length > 0
                onClicked: { copiedElements = selectedPaths(); cutElements = false }
            }
            BarButton {
                objectName: "pasteButton"
                source: "qrc:/files/gallery/btn_paste.svg"
                text: "Вставить"
                shown: copiedElements.length > 0
                onClicked: paste()
            }
            BarButton {
                objectName: "cutButton"
                source: "qrc:/files/gallery/btn_cut.svg"
                text: "Вырезать"
                shown: selectedElements.length > 0
                onClicked: { copiedElements = selectedPaths(); cutElements = true }
            }
            BarButton {
                objectName: "selectAllButton"
                source: "qrc:/files/gallery/btn_select_all.svg"
                text: "Выбрать всё"
                shown: !editingSelected
                onClicked: selectAll()
            }
        }

        BarButton {
            id: addButton
            objectName: "addButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            source: "qrc:/files/gallery/btn_add_elements_to_canvas2.svg"
            text: "Добавить"
            shown: selectedFileCount >= 1
            onClicked: { addElementsToCanvas(selectedPaths()); galleryWindow.opacity = 0 }
        }
        BarButton {
            objectName: "createGalleryButton"
            anchors.right: addButton.left
            anchors.rightMargin: getScaledValue(10)
            anchors.bottom: parent.bottom
            source: "qrc:/files/gallery/gallery_btn_create_gallery.svg"
            text: "Создать галерею"
            shown: selectedFileCount > 1
            onClicked: { addGalleryToCanvas(selectedPaths()); galleryWindow.opacity = 0 }
        }
        Row {
            anchors.left: addButton.right
            anchors.leftMargin: getScaledValue(10)
            anchors.bottom: parent.bottom
            spacing: getScaledValue(5)
            BarButton {
                objectName: "backgroundButton"
                source: "qrc:/files/gallery/gallery_btn_set_background.svg"
                text: "Использовать\nкак фон книги"
                shown: selectedFileCount === 1 && selectedFolderCount === 0
                onClicked: if (selectedElements.length === 1) setBackgroundImage(selectedElements[0].filePath)
            }
            BarButton {
                objectName: "underlayButton"
                source: "qrc:/files/gallery/cover_btn_set_background.svg"
                text: "Использовать\nкак подложку"
                shown: selectedFileCount === 1 && selectedFolderCount === 0
                onClicked: if (selectedElements.length === 1) setCoverImage(selectedElements[0].filePath)
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: getScaledValue(5)
            BarButton {
                objectName: "renameButton"
                source: "qrc:/files/gallery/btn_rename.svg"
                text: "Переименовать"
                shown: selectedElements.length === 1
                onClicked: startRename(selectedElements[0])
            }
            BarButton {
                objectName: "deleteButton"
                source: "qrc:/files/gallery/btn_delete.svg"
                text: "Удалить"
                shown: selectedElements.length > 0
                onClicked: openDeleteFileDialog()
            }
        }
    }

    // Corner handles: the left one moves the left and bottom edges, the right one the right and
    // bottom edges; the window keeps its smallest size and stays in its parent.
    Repeater {
        model: ["left", "right"]
        Image {
            id: handle
            property bool isLeft: modelData === "left"
            property point pressPoint
            property rect startRect
            objectName: "resize_" + modelData
            anchors.bottom: parent.bottom
            x: isLeft ? 0 : galleryWindow.width - width
            width: getScaledValue(24)
            height: width
            sourceSize: Qt.size(width, height)
            source: "qrc:/files/btn_window_size_left.svg"
            rotation: isLeft ? 0 : -90
            visible: !maximiseButton.checked
            opacity: handleMouse.containsMouse ? 1 : 0.5
            MouseArea {
                id: handleMouse
                anchors.fill: parent
                hoverEnabled: true
                preventStealing: true
                cursorShape: handle.isLeft ? Qt.SizeBDiagCursor : Qt.SizeFDiagCursor
                onPressed: {
                    handle.pressPoint = mapToItem(galleryWindow.parent, mouse.x, mouse.y)
                    handle.startRect = Qt.rect(galleryWindow.x, galleryWindow.y, galleryWindow.width, galleryWindow.height)
                }
                onPositionChanged: {
                    if (!pressed)
                        return
                    var p = mapToItem(galleryWindow.parent, mouse.x, mouse.y)
                    var r = handle.startRect
                    var dx = p.x - handle.pressPoint.x
                    var dy = p.y - handle.pressPoint.y
                    var area = galleryWindow.parent
                    galleryWindow.height = Math.max(minHeight, Math.min(r.height + dy, area.height - r.y))
                    if (handle.isLeft) {
                        var right = r.x + r.width
                        var left = Math.max(0, Math.min(r.x + dx, right - minWidth))
                        galleryWindow.x = left
                        galleryWindow.width = right - left
                    } else {
                        galleryWindow.width = Math.max(minWidth, Math.min(r.width + dx, area.width - r.x))
                    }
                }
            }
        }
    }

    Popup {
        id: deleteDialog
        objectName: "deleteDialog"
        modal: true
        anchors.centerIn: parent
        width: getScaledValue(400)
        height: getScaledValue(200)
        background: Rectangle { color: "white"; border.color: "#9DB2B2" }
        contentItem: Item {
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: answers.top
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Удалить?"
                font.pointSize: getScaledValue(18)
                color: "#a3a3a2"
            }
            Row {
                id: answers
                anchors.bottom: parent.bottom
                anchors.bottomMargin: getScaledValue(20)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: getScaledValue(40)
                Repeater {
                    model: [{ text: "Да", color: "#5bbf03" }, { text: "Нет", color: "#ad0909" }]
                    Rectangle {
                        objectName: modelData.text === "Да" ? "deleteYes" : "deleteNo"
                        width: getScaledValue(140)
                        height: getScaledValue(40)
                        radius: getScaledValue(5)
                        color: modelData.color
                        scale: answerMouse.pressed ? 0.9 : 1
                        Text {
                            anchors.centerIn: parent
                            text: modelData.text
                            color: "white"
                            font.pointSize: getScaledValue(14)
                        }
                        MouseArea {
                            id: answerMouse
                            anchors.fill: parent
                            onClicked: {
                                deleteDialog.close()
                                if (modelData.text !== "Да")
                                    return
                                var paths = selectedPaths()
                                deselectAll()
                                for (var i = 0; i < paths.length; ++i)
                                    gallery.removeFile(paths[i])
                            }
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        title: "Выберите файл изображения"
        nameFilters: ["Image files (*.png *.jpg *.gif *.PNG *.JPG *.jpeg *.JPEG)", "All files (*)"]
        selectMultiple: true
        folder: shortcuts.desktop
        onAccepted: addFiles(fileUrls)
    }
}
