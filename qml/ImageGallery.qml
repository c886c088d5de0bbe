import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import QtQml.Models 2.12
import LibraryListing 1.0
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
    // Where the window may lie, in its parent's coordinates, and what it fills when maximised: all
    // of the parent unless the main window keeps a part for a panel that lies above it.
    property rect availableArea: parent ? Qt.rect(0, 0, parent.width, parent.height) : Qt.rect(0, 0, 0, 0)
    readonly property bool maximised: maximiseButton.checked

    // What the selection holds: files, counting those directly in selected folders, and folders.
    property int selectedFileCount: 0
    property int selectedFolderCount: 0
    readonly property bool isRoot: currentFolder === String(rootFolder)
    // The listing of the folder shown, made while the window is visible (see openListing).
    property var listing: null
    // The entry whose name is being edited, and the name typed so far.
    property string editingUrl: ""
    property var editingEntry: null
    property string editingText: ""
    readonly property bool editingSelected: selectedElements.length === 1 && editingUrl !== ""
                                            && selectedElements[0].url === editingUrl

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

        // As wide as its label, so that two-line labels of neighbours never run together.
        width: Math.max(getScaledValue(64), barLabel.implicitWidth)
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
            enabled: barButton.shown
            onClicked: barButton.clicked()
        }
    }


    function show() {
        opacity = 1
        if (maximised)
            return
        x = Math.floor(availableArea.x + (availableArea.width - width) / 2)
        y = Math.floor(availableArea.y + (availableArea.height - height) / 2)
    }

    // Maximised, the window fills the available area as it changes; otherwise it is moved back
    // inside when the area shrinks under it (a panel comes in).
    function followArea() {
        var a = availableArea
        if (maximised) {
            if (geometryAnimation.running)
                geometryAnimation.stop()
            x = a.x
            y = a.y
            width = a.width
            height = a.height
            return
        }
        width = Math.min(width, Math.max(minWidth, a.width))
        height = Math.min(height, Math.max(minHeight, a.height))
        x = Math.max(a.x, Math.min(x, a.x + a.width - width))
        y = Math.max(a.y, Math.min(y, a.y + a.height - height))
    }
    onAvailableAreaChanged: followArea()

    function hide() {
        opacity = 0
        if (typeof paint_canvas !== "undefined")
            paint_canvas.forceActiveFocus()
    }

    function openDeleteFileDialog() {
        deleteDialog.open()
    }

    // An entry of the listing as the selection keeps it: tiles come and go as the grid scrolls, so
    // the selection holds the entries themselves. `url` is the entry's local-file URL string (the
    // form the signals carry), `path` its plain path.
    function entryAt(index) {
        return { url: String(listing.get(index, "fileURL")), path: listing.get(index, "filePath"),
                 name: listing.get(index, "fileName"), isFolder: listing.get(index, "fileIsDir") }
    }

    function indexOfSelected(url, list) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i].url === url)
                return i
        }
        return -1
    }

    function selectedPaths() {
        var out = []
        for (var i = 0; i < selectedElements.length; ++i)
            out.push(selectedElements[i].url)
        return out
    }

    function setSelected(entry, selected) {
        var index = indexOfSelected(entry.url, selectedElements)
        if ((index >= 0) === selected)
            return
        var list = selectedElements.slice()
        if (selected) {
            list.push(entry)
        } else {
            list.splice(index, 1)
            if (editingUrl === entry.url)
                commitRename()
        }
        selectedElements = list
        updateSelectionCounts()
    }

    function deselectAll() {
        if (editingUrl !== "")
            commitRename()
        if (selectedElements.length > 0) {
            selectedElements = []
            updateSelectionCounts()
        }
        grid.isUniqueSelection = false
    }

    function selectAll() {
        grid.isUniqueSelection = false
        var list = []
        for (var i = 0; i < shownEntries.count; ++i)
            list.push(entryAt(shownEntries.get(i).itemsIndex))
        selectedElements = list
        updateSelectionCounts()
    }

    function updateSelectionCounts() {
        var files = 0, folders = 0
        for (var i = 0; i < selectedElements.length; ++i) {
            if (selectedElements[i].isFolder) {
                folders++
                files += gallery.getNumFilesInFolder(LocalUrl.fromPath(selectedElements[i].path))
            } else {
                files++
            }
        }
        selectedFileCount = files
        selectedFolderCount = folders
    }

    // Brings the tile of the entry with `url` into view (its top at the top with GridView.Beginning).
    function scrollToEntry(url, mode) {
        for (var i = 0; i < shownEntries.count; ++i) {
            if (String(shownEntries.get(i).model.fileURL) === url) {
                grid.positionViewAtIndex(i, mode)
                return
            }
        }
    }

    function startRename(entry) {
        editingText = entry.isFolder ? entry.name : entry.name.split(".")[0]
        editingEntry = entry
        editingUrl = entry.url
    }

    // Ends the rename in progress with the typed name; the tile of the new name is selected once the
    // listing has it.
    function commitRename() {
        if (editingUrl === "")
            return
        var entry = editingEntry
        editingUrl = ""
        editingEntry = null
        var result = gallery.renameFile(LocalUrl.fromPath(entry.path), editingText)
        if (result !== "")
            grid.renamePath = String(LocalUrl.fromPath(result))
    }

    function goUp() {
        if (!listing)
            return
        var parentFolder = String(listing.parentFolder)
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

    // The search shows the entries whose names contain the text, case ignored; a selected entry it
    // hides leaves the selection.
    function applySearch() {
        var text = searchField.text.toUpperCase()
        var items = tileModel.items
        for (var i = 0; i < items.count; ++i) {
            var item = items.get(i)
            var name = item.model.fileIsDir ? item.model.fileName : item.model.fileBaseName
            var shown = text === "" || name.toUpperCase().indexOf(text) >= 0
            if (item.inShown !== shown)
                item.inShown = shown
            if (!shown && indexOfSelected(String(item.model.fileURL), selectedElements) >= 0) {
                setSelected(entryAt(i), false)
                grid.isUniqueSelection = false
            }
        }
    }

    // The folder is read only while the window shows it: a closed window holds no listing and no
    // tiles, and a folder left behind is forgotten at once. The listing is no item: given an item
    // for parent it would be reported as a graphical object left out of the scene. `listing` holds
    // it alive until dropListing() destroys it.
    function openListing() {
        dropListing()
        listing = listingComponent.createObject(null, { folder: currentFolder })
    }

    function dropListing() {
        if (!listing)
            return
        deselectAll()
        var old = listing
        listing = null
        old.destroy()
    }

    function updateBreadcrumb() {
        var relative = gallery.getNavigationText(currentFolder, rootFolder)
        breadcrumb.text = "Главная страница" + (relative === "." ? "" : " / " + relative)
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
        grid.contentY = grid.originY - grid.topMargin
        updateBreadcrumb()
        if (visible)
            openListing()
    }
    onVisibleChanged: {
        if (visible)
            openListing()
        else
            dropListing()
    }
    Component.onCompleted: updateBreadcrumb()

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

    Component {
        id: listingComponent
        LibraryListing {
            nameFilters: imageNameFilters
            // The tiles of the first screenful: their pictures start as soon as the folder is read.
            thumbnailsAhead: grid.columns * Math.ceil(Math.max(0, grid.height - grid.topMargin) / grid.cellHeight)
            thumbnailSize: Qt.size(galleryImgWidth, Math.round(galleryImgWidth * 9 / 16))
        }
    }

    Connections {
        target: listing
        function onEntriesUpdated() {
            // The tiles in view are made now rather than at the next frame, so their pictures
            // start decoding at once.
            grid.forceLayout()
            grid.entriesChanged()
        }
    }

    FontMetrics {
        id: nameMetrics
        font.family: "Calibri"
        font.pixelSize: getScaledValue(14)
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
            enabled: !maximised
            drag.target: galleryWindow
            drag.minimumX: availableArea.x
            drag.minimumY: availableArea.y
            drag.maximumX: availableArea.x + availableArea.width - galleryWindow.width
            drag.maximumY: availableArea.y + availableArea.height - galleryWindow.height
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
                            geometryAnimation.target = availableArea
                        } else {
                            var a = availableArea
                            var w = Math.min(normalArea.width, Math.max(minWidth, a.width))
                            var h = Math.min(normalArea.height, Math.max(minHeight, a.height))
                            geometryAnimation.target = Qt.rect(Math.max(a.x, Math.min(normalArea.x, a.x + a.width - w)),
                                                               Math.max(a.y, Math.min(normalArea.y, a.y + a.height - h)),
                                                               w, h)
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
                onTextChanged: applySearch()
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

    // Tiles are made only for the entries in view (and a little around it), so a folder of
    // thousands of pictures costs what a screenful costs.
    DelegateModel {
        id: tileModel
        model: listing
        groups: [ DelegateModelGroup { id: shownEntries; name: "shown"; includeByDefault: true } ]
        filterOnGroup: "shown"

        delegate: Item {
            id: tile

            property string fileName: model.fileName
            property bool isFolder: model.fileIsDir
            // The entry's local-file URL string, made from its path by the listing.
            property string filePath: String(model.fileURL)
            property string localPath: model.filePath
            property string displayName: isFolder ? model.fileName : model.fileBaseName
            readonly property bool selected: indexOfSelected(filePath, selectedElements) >= 0
            readonly property bool editing: editingUrl !== "" && editingUrl === filePath
            property alias nameField: nameField

            function entry() {
                return { url: filePath, path: localPath, name: fileName, isFolder: isFolder }
            }

            // Read-only is set here, before the selection: making a field writable puts its cursor
            // at the end.
            function followEditing() {
                nameField.readOnly = !editing
                if (editing) {
                    nameField.text = editingText
                    nameField.selectAll()
                    nameField.forceActiveFocus()
                } else {
                    nameField.text = displayName
                }
            }

            objectName: "tile:" + model.fileName
            width: galleryImgWidth
            height: frame.height + getScaledValue(4) + (editing ? nameField.height : nameLabel.height)
            onEditingChanged: followEditing()
            Component.onCompleted: if (editing) followEditing()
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
                    objectName: "picture"
                    anchors.fill: parent
                    anchors.margins: tile.selected ? getScaledValue(6) : getScaledValue(3)
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    sourceSize: Qt.size(frame.width, frame.height)
                    source: tile.isFolder ? "qrc:/files/gallery/folder_icon.svg" : gallery.thumbnailUrl(model.fileURL)
                    // A picture loaded again (changed on disk) waits its moment again.
                    onStatusChanged: if (status !== Image.Loading) waitingDots.late = false
                }

                // A file that cannot be read as a picture: a torn frame instead of an empty tile.
                Loader {
                    anchors.centerIn: parent
                    active: picture.status === Image.Error
                    sourceComponent: Item {
                        objectName: "brokenMark"
                        width: getScaledValue(44)
                        height: getScaledValue(36)
                        Rectangle {
                            anchors.fill: parent
                            color: "#f4f4f4"
                            border.color: "#a3a3a2"
                            border.width: getScaledValue(2)
                            radius: getScaledValue(3)
                        }
                        Repeater {
                            model: [45, -45]
                            Rectangle {
                                anchors.centerIn: parent
                                width: getScaledValue(30)
                                height: getScaledValue(4)
                                radius: height / 2
                                color: "#ad0909"
                                rotation: modelData
                            }
                        }
                    }
                }

                // Bouncing dots for a picture that takes a moment to come: one that comes at once
                // shows none, and a folder opening draws no frames for them.
                Loader {
                    id: waitingDots
                    objectName: "waitingDots"
                    property bool late: false
                    anchors.centerIn: parent
                    active: late && picture.status === Image.Loading
                    Timer {
                        interval: 300
                        running: picture.status === Image.Loading
                        onTriggered: waitingDots.late = true
                    }
                    sourceComponent: Row {
                        spacing: getScaledValue(6)
                        Repeater {
                            model: 3
                            Rectangle {
                                width: getScaledValue(8)
                                height: width
                                radius: width / 2
                                color: "#9DB2B2"
                                SequentialAnimation on y {
                                    loops: Animation.Infinite
                                    running: true
                                    PauseAnimation { duration: index * 120 }
                                    NumberAnimation { from: 0; to: -getScaledValue(6); duration: 200 }
                                    NumberAnimation { from: -getScaledValue(6); to: 0; duration: 200 }
                                }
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
                        if (tile.editing || (editingSelected && selectedElements[0].url !== tile.filePath))
                            return
                        if (selectedElements.length > 0 && !grid.isUniqueSelection) {
                            setSelected(tile.entry(), !tile.selected)
                        } else if (tile.isFolder) {
                            if (!tile.selected)
                                currentFolder = tile.filePath
                            else
                                setSelected(tile.entry(), false)
                        } else if (!tile.selected) {
                            deselectAll()
                            setSelected(tile.entry(), true)
                            grid.isUniqueSelection = true
                        } else {
                            if (selectedElements.length === 1)
                                grid.isUniqueSelection = false
                            setSelected(tile.entry(), false)
                        }
                    }
                    onPressAndHold: {
                        if (tile.editing)
                            return
                        if (!tile.selected || grid.isUniqueSelection) {
                            grid.isUniqueSelection = false
                            setSelected(tile.entry(), true)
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
                        onPressed: setSelected(tile.entry(), !tile.selected)
                    }
                }
            }

            // The name as it shows: broken between words where it can be, at most two lines, and
            // an ellipsis where it is cut.
            Text {
                id: nameLabel
                objectName: "nameLabel"
                anchors.top: frame.bottom
                anchors.topMargin: getScaledValue(4)
                width: galleryImgWidth
                opacity: tile.editing ? 0 : 1
                text: nameField.text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#737373"
                font: nameMetrics.font
            }
            // The name while it is edited; it keeps the name shown otherwise, for the label.
            TextEdit {
                id: nameField
                objectName: "nameField"
                anchors.top: frame.bottom
                anchors.topMargin: getScaledValue(4)
                width: galleryImgWidth
                height: Math.min(implicitHeight, grid.nameHeight)
                // Unseen rather than invisible, so that it can take the focus the moment renaming starts.
                opacity: tile.editing ? 1 : 0
                clip: true
                horizontalAlignment: TextEdit.AlignHCenter
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                readOnly: true
                selectByMouse: !readOnly
                color: "#737373"
                font: nameMetrics.font
                Keys.onReturnPressed: commitRename()
                Keys.onEnterPressed: commitRename()
                onTextChanged: {
                    if (tile.editing)
                        editingText = text
                }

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

    GridView {
        id: grid
        objectName: "grid"

        property bool isUniqueSelection: false
        property string newFilePath: ""
        property string renamePath: ""
        readonly property real areaWidth: width
        readonly property int columns: Math.max(1, Math.floor((areaWidth - scrollBar.width - 15) / (galleryImgWidth + getScaledValue(20))))
        readonly property int spacing: Math.round(((areaWidth - scrollBar.width - 10) - galleryImgWidth * columns) / columns)
        // Up to two lines of a name under each picture.
        readonly property int nameHeight: Math.ceil(nameMetrics.height * 2)

        function entriesChanged() {
            deselectAll()
            if (renamePath !== "")
                Qt.callLater(showRenamed)
            if (searchField.text !== "")
                applySearch()
            if (!listing || (prevChildFolder === "" && newFilePath === ""))
                return
            for (var i = 0; i < listing.count; ++i) {
                var entry = entryAt(i)
                if (prevChildFolder !== "" && entry.isFolder && entry.name === prevChildFolder) {
                    prevChildFolder = ""
                    setSelected(entry, true)
                    isUniqueSelection = true
                    Qt.callLater(scrollToEntry, entry.url, GridView.Contain)
                }
                if (newFilePath !== "" && entry.url === newFilePath) {
                    newFilePath = ""
                    isUniqueSelection = false
                    setSelected(entry, true)
                    if (entry.isFolder)
                        startRename(entry)
                    Qt.callLater(scrollToEntry, entry.url, GridView.Beginning)
                }
            }
        }

        function showRenamed() {
            if (!listing)
                return
            for (var i = 0; i < listing.count; ++i) {
                var entry = entryAt(i)
                if (entry.url === renamePath) {
                    scrollToEntry(entry.url, GridView.Beginning)
                    setSelected(entry, true)
                    renamePath = ""
                    isUniqueSelection = false
                    return
                }
            }
        }

        anchors.top: breadcrumb.bottom
        anchors.topMargin: getScaledValue(5)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomLine.top
        anchors.margins: getScaledValue(5)
        clip: true
        model: tileModel
        // A tile's picture and name; the rows share the height in view, so that the rows the view
        // shows at the top are whole and none is cut by the bottom line.
        readonly property int tileHeight: Math.round(galleryImgWidth * 9 / 16) + getScaledValue(4) + nameHeight
        readonly property int rowsInView: Math.max(1, Math.round((height - topMargin) / (tileHeight + getScaledValue(20))))
        cellWidth: galleryImgWidth + spacing
        cellHeight: Math.max(tileHeight, Math.floor((height - topMargin) / rowsInView))
        leftMargin: getScaledValue(20)
        // Less above the first row than around the others, so that two whole rows show in the
        // window as it opens.
        topMargin: getScaledValue(10)
        bottomMargin: getScaledValue(20)
        boundsBehavior: Flickable.StopAtBounds
        // Tiles are made for what shows only: tiles made ahead would decode their pictures before
        // those the user sees.
        cacheBuffer: 0
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        currentIndex: -1

        displaced: Transition {
            NumberAnimation { properties: "x,y"; duration: 200 }
        }
        move: Transition {
            NumberAnimation { properties: "x,y"; duration: 200 }
        }

        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            objectName: "scrollBar"
            width: getScaledValue(20)
            // Only a folder that does not fit shows the handle.
            policy: grid.contentHeight + grid.topMargin + grid.bottomMargin > grid.height
                    ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: getScaledValue(20)
                radius: width / 2
                color: "#1f75de"
            }
        }

        // The empty area under the tiles: a press takes the focus, a click deselects everything.
        MouseArea {
            z: -1
            y: -grid.topMargin
            width: grid.width
            height: Math.max(grid.contentHeight + grid.topMargin + grid.bottomMargin, grid.height)
            onPressed: grid.forceActiveFocus()
            onClicked: deselectAll()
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
        // Above the corner handles, so no label lies under one.
        anchors.bottomMargin: getScaledValue(26)
        height: getScaledValue(80)

        // Each group keeps a place for every button, shown or not: a button that comes or goes
        // never moves its neighbours under the pointer.
        Item {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: selectAllButton.x + selectAllButton.width
            height: selectAllButton.height
            BarButton {
                id: copyButton
                objectName: "copyButton"
                source: "qrc:/files/gallery/btn_copy.svg"
                text: "Копировать"
                shown: selectedElements.length > 0
                onClicked: { copiedElements = selectedPaths(); cutElements = false }
            }
            BarButton {
                id: pasteButton
                objectName: "pasteButton"
                x: copyButton.x + copyButton.width + getScaledValue(5)
                source: "qrc:/files/gallery/btn_paste.svg"
                text: "Вставить"
                shown: copiedElements.length > 0
                onClicked: paste()
            }
            BarButton {
                id: cutButton
                objectName: "cutButton"
                x: pasteButton.x + pasteButton.width + getScaledValue(5)
                source: "qrc:/files/gallery/btn_cut.svg"
                text: "Вырезать"
                shown: selectedElements.length > 0
                onClicked: { copiedElements = selectedPaths(); cutElements = true }
            }
            BarButton {
                id: selectAllButton
                objectName: "selectAllButton"
                x: cutButton.x + cutButton.width + getScaledValue(5)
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
        Item {
            anchors.left: addButton.right
            anchors.leftMargin: getScaledValue(10)
            anchors.bottom: parent.bottom
            width: underlayButton.x + underlayButton.width
            height: underlayButton.height
            BarButton {
                id: backgroundButton
                objectName: "backgroundButton"
                source: "qrc:/files/gallery/gallery_btn_set_background.svg"
                text: "Использовать\nкак фон книги"
                shown: selectedFileCount === 1 && selectedFolderCount === 0
                onClicked: if (selectedElements.length === 1) setBackgroundImage(selectedElements[0].url)
            }
            BarButton {
                id: underlayButton
                objectName: "underlayButton"
                x: backgroundButton.x + backgroundButton.width + getScaledValue(5)
                source: "qrc:/files/gallery/cover_btn_set_background.svg"
                text: "Использовать\nкак подложку"
                shown: selectedFileCount === 1 && selectedFolderCount === 0
                onClicked: if (selectedElements.length === 1) setCoverImage(selectedElements[0].url)
            }
        }
        Item {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: deleteButton.x + deleteButton.width
            height: deleteButton.height
            BarButton {
                id: renameButton
                objectName: "renameButton"
                source: "qrc:/files/gallery/btn_rename.svg"
                text: "Переименовать"
                shown: selectedElements.length === 1
                onClicked: startRename(selectedElements[0])
            }
            BarButton {
                id: deleteButton
                objectName: "deleteButton"
                x: renameButton.x + renameButton.width + getScaledValue(5)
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
                    var area = availableArea
                    galleryWindow.height = Math.max(minHeight, Math.min(r.height + dy, area.y + area.height - r.y))
                    if (handle.isLeft) {
                        var right = r.x + r.width
                        var left = Math.max(area.x, Math.min(r.x + dx, right - minWidth))
                        galleryWindow.x = left
                        galleryWindow.width = right - left
                    } else {
                        galleryWindow.width = Math.max(minWidth, Math.min(r.width + dx, area.x + area.width - r.x))
                    }
                }
            }
        }
    }


    DialogWindow {
        id: deleteDialog
        objectName: "deleteDialog"
        message.text: "Удалить?"
        onAccepted: {
            var doomed = selectedElements.slice()
            deselectAll()
            for (var i = 0; i < doomed.length; ++i)
                gallery.removeFile(LocalUrl.fromPath(doomed[i].path))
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
