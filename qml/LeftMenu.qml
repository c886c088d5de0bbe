import QtQuick 2.15
import QtQuick.Controls 2.12
import LocalUrl 1.0
import SlideModel 1.0

// The page panel at the left edge: the book model bound to the canvas, the strip of spread tiles,
// and the book's file commands with their save, open and new flows.
Rectangle {
    id: left_menu

    property bool isShow: false
    property bool isLocked: false
    property url openFile
    property bool flagQuit: false
    property bool flagUpdate: false
    property bool flagCreateNew: false
    property bool hasChanges: true
    property int activeSlideArrayId: 0
    property int slidesCount: model_slide.count
    property alias slideModel: model_slide
    property bool isReaderMode: false
    property bool active: paint_canvas.selectionMode
    property alias saveDialog: save_dialog
    property alias openDialog: open_dialog

    // The highest spread id handed out.
    property int max_id: 1
    // The archive the running save writes; it becomes `openFile` only once the save has succeeded,
    // so that a failed "Сохранить как" leaves the next save on the last good file.
    property url savingFile
    // A book to open once the save asked for before opening it has succeeded.
    property url openAfterSave

    signal startSaveSlides(var path)
    // A save is about to take the book's spreads: work that belongs in them goes in first.
    signal aboutToSave()
    signal fileSaved()
    signal updatePreview()
    signal startedWorkWithSlide()
    // A press on the strip where no tile is: a press outside whatever the page has open.
    signal emptyStripPressed()

    function saveOrShowDialog() {
        if (openFile.toString() !== "") {
            startSaveSlides(openFile)
            return
        }
        showKeyboard()
        save_dialog.show()
    }

    // A new book waits for a running save: the save packs the working files the new book clears.
    property bool newAfterSave: false
    function createNewProject() {
        if (model_slide.saving) {
            newAfterSave = true
            return
        }
        openFile = ""
        model_slide.deleteAllSlides()
        max_id = 1
        model_slide.append(1, true, true)
        activeSlideArrayId = 0
        background_selector.setDefaultCover()
        background_selector.setDefaultBackgroundPage()
        checkSound()
        background_selector.resetMemorizedBackground()
    }

    function openVeskFile(url) {
        model_slide.unpackProject(url)
    }

    function addNewSlide() {
        startedWorkWithSlide()
        model_slide.append(max_id + 1, false, false)
        max_id++
        clearLast()
        for (var i = 0; i < model_slide.count; ++i)
            model_slide.setActive(i, false)
        model_slide.setActive(model_slide.count - 1, true)
        strip.positionViewAtEnd()
        if (background_selector.memorizedBackgroundId === -1 && !background_selector.isMemorizedCustomBackground)
            background_selector.setDefaultBackgroundPage()
        else
            background_selector.setMemorizedBackgroundPage()
    }

    function setActiveSlide(index) {
        startedWorkWithSlide()
        for (var i = 0; i < model_slide.count; ++i)
            model_slide.setActive(i, false)
        model_slide.setActive(index, true)
        background_selector.updatePreviewBackgroundSelector(rowData(index, SlideModel.HasGalleryBrg))
    }

    // A failed save consumes the quit and new-book requests: only the save that was asked for may
    // end the program or replace the book.
    function saveFileErrored() {
        main_window.loading_popup.release("save")
        flagQuit = false
        flagCreateNew = false
        openAfterSave = ""
        notification.show("Ошибка при сохранении!")
    }

    // The save dialog's answers. A name typed without a suffix gets the chosen filter's, so that
    // the Open dialog's filter lists the book.
    function saveDialogAccepted(fileUrl, nameFilter) {
        if (nameFilter === save_dialog.nameFilters[1]) {
            openAfterSave = ""
            printPdfBook(LocalUrl.withSuffix(fileUrl, "pdf"))
            return
        }
        startSaveSlides(nameFilter === save_dialog.nameFilters[0] ? LocalUrl.withSuffix(fileUrl, "kelm") : fileUrl)
    }
    function saveDialogRejected() {
        flagQuit = false
        flagCreateNew = false
        openAfterSave = ""
    }
    // Unsaved work is not replaced without a question: "Да" saves first and opens after the save.
    function openDialogAccepted(fileUrl) {
        if (!hasChanges) {
            openVeskFile(fileUrl)
            return
        }
        ask("Сохранить изменения?", function () {
            openAfterSave = fileUrl
            saveOrShowDialog()
        }, function () {
            openVeskFile(fileUrl)
        })
    }

    // "Создать".
    function askCreateNew() {
        if (!hasChanges) {
            createNewProject()
            return
        }
        ask("Сохранить изменения?", function () {
            saveOrShowDialog()
            flagCreateNew = true
        }, function () {
            createNewProject()
        })
    }

    function saveAs() {
        showKeyboard()
        save_dialog.show()
    }
    function showOpenDialog() {
        showKeyboard()
        open_dialog.show()
    }

    function checkSound() {
        soundPlayer.checkSound()
    }

    // Puts the active spread's narration into `player` (nothing when it has none); true when it has one.
    // The players load a source only when played (autoLoad off): emptying one that never played
    // costs nothing, and a new source builds no media pipeline until the narration is played.
    function loadNarration(player) {
        var row = slideModel.index(activeSlideArrayId, 0)
        var has = slideModel.data(row, SlideModel.HasSoundRole) === true
        player.source = ""
        if (has)
            player.source = LocalUrl.fromPath(slideModel.data(row, SlideModel.SoundPath))
        return has
    }

    function showKeyboard() {
        if (keyboard.appEnabled)
            utils.showKeyboard()
    }

    function rowData(row, role) {
        return model_slide.data(model_slide.index(row, 0), role)
    }

    function clearLast() {
        for (var i = 0; i < model_slide.count; ++i)
            model_slide.setData(model_slide.index(i, 0), false, SlideModel.LastRole)
    }

    // The yes/no question; `onYes` and `onNo` run after the dialog has closed.
    property var dialogYes: null
    property var dialogNo: null
    function ask(text, onYes, onNo, wide) {
        dialog.width = getScaledValue(wide ? 600 : 400)
        dialog.height = getScaledValue(wide ? 240 : 200)
        dialog.message.text = text
        dialogYes = onYes
        dialogNo = onNo || null
        dialog.open()
    }

    property bool pdfAnswered: false
    property bool pdfWritten: false
    // The PDF book is written during the emit and the model answers with exportFinished before it
    // returns; a failure has shown its own error already. No answer means nothing wrote the book.
    function printPdfBook(fileUrl) {
        pdfAnswered = false
        pdfWritten = false
        paint_canvas.startPrintPdfAsBook(fileUrl)
        if (pdfWritten)
            notification.show("Сохранение завершено")
        else if (!pdfAnswered)
            notification.show("Ошибка при сохранении!")
    }

    function removeSlide(index) {
        startedWorkWithSlide()
        model_slide.remove(index)
        var next = Math.min(index, model_slide.count - 1)
        model_slide.setActive(next, true)
        activeSlideArrayId = next
        if (model_slide.count === 1)
            model_slide.setData(model_slide.index(0, 0), true, SlideModel.LastRole)
    }

    function duplicateSlide(index) {
        startedWorkWithSlide()
        model_slide.insert(index + 1, max_id + 1, false, false)
        max_id++
        clearLast()
        model_slide.setActive(index, false)
        model_slide.setActive(index + 1, true)
    }

    width: getScaledValue(310)
    height: parent ? parent.height : 0
    x: isShow ? 0 : -width
    border.width: 1
    border.color: "#106b9c"
    color: "white"

    Behavior on x { NumberAnimation { duration: 200 } }

    onActiveSlideArrayIdChanged: {
        checkSound()
        paint_canvas.setCurrentIndex(activeSlideArrayId)
    }

    // The busy popup shows from the press on; the model refuses a save while one runs, whose end
    // lets the popup go.
    onStartSaveSlides: {
        aboutToSave()
        main_window.loading_popup.hold("save")
        var tile = strip.itemAtIndex(activeSlideArrayId)
        var save = function () {
            // Only the save the model took names the file: a refused second press leaves it alone.
            model_slide.saveToFile(function (saved) {
                if (saved) {
                    savingFile = path
                    model_slide.packProject(path)
                } else
                    saveFileErrored()
            })
        }
        if (tile)
            tile.savePreview(save)
        else
            save()
    }

    onUpdatePreview: {
        for (var i = 0; i < model_slide.count; ++i) {
            var tile = strip.itemAtIndex(i)
            if (tile && tile.isSelected)
                tile.refreshPreview()
        }
    }

    Component.onCompleted: {
        model_slide.setCanvas(paint_canvas)
        model_slide.append(max_id, true, true)
        isShow = true
        isLocked = true
        background_selector.setDefaultBackgroundPage()
        background_selector.setDefaultCover()
    }

    SlideModel {
        id: model_slide
        objectName: "slideModel"

        onSlideActivated: left_menu.activeSlideArrayId = id
        // After the save's own end has been handled.
        onSavingChanged: {
            if (!saving && left_menu.newAfterSave) {
                left_menu.newAfterSave = false
                Qt.callLater(left_menu.createNewProject)
            }
        }
        onProjectSaved: {
            main_window.loading_popup.release("save")
            left_menu.openFile = left_menu.savingFile
            if (left_menu.flagQuit) {
                Qt.quit()
            } else if (left_menu.flagUpdate) {
                left_menu.fileSaved()
            } else {
                if (!left_menu.flagCreateNew)
                    left_menu.hasChanges = false
                notification.show("Проект сохранен")
            }
            if (left_menu.flagCreateNew) {
                left_menu.flagCreateNew = false
                left_menu.createNewProject()
            } else if (left_menu.openAfterSave.toString() !== "") {
                var book = left_menu.openAfterSave
                left_menu.openAfterSave = ""
                left_menu.openVeskFile(book)
            }
        }
        onProjectSaveErrored: left_menu.saveFileErrored()
        onProjectOpened: {
            var otherSize = recalcCoords(Qt.size(paint_canvas.width, paint_canvas.height))
            left_menu.openFile = openFileName
            left_menu.max_id = count
            left_menu.hasChanges = false
            background_selector.updatePreviewBackgroundSelector(
                        left_menu.rowData(left_menu.activeSlideArrayId, SlideModel.HasGalleryBrg))
            background_selector.updatePreviewCoverSelector(-1)
            left_menu.checkSound()
            paint_canvas.clearCopiedLayers()
            background_selector.resetMemorizedBackground()
            if (otherSize) {
                left_menu.ask("Предупреждаем!\n Проект был сохранен с другим разрешением.\n" +
                              "Элементы проекта могут отображаться не правильно!\nХотите продолжить? ",
                              function () {}, function () { left_menu.createNewProject() }, true)
            }
        }
        onProjectOpenErrored: {
            main_window.loading_popup.release("open")
            notification.show("Ошибка открытия файла!")
        }
        onProjectOpeningStarted: {
            if (!reader.onlyReadMode)
                main_window.loading_popup.hold("open")
        }
        onProjectOpeningFinished: main_window.loading_popup.release("open")
        onErrored: notification.show(errorText)
        onBookChanged: left_menu.hasChanges = true
        onRequestSlidePreview: {
            var tile = strip.itemAtIndex(id)
            if (tile)
                tile.savePreview(null)
        }
    }

    // The result of the PDF book.
    Connections {
        target: model_slide
        function onExportFinished(ok) {
            left_menu.pdfAnswered = true
            left_menu.pdfWritten = ok
        }
    }

    Connections {
        target: paint_canvas
        // A spread put on the canvas starts a history of its own with nothing to undo or redo: only
        // a step that can be undone or redone is a change of the book.
        function onHistoryChanged() {
            if (paint_canvas.isHistoryBack || paint_canvas.isHistoryForward)
                left_menu.hasChanges = true
        }
    }

    Connections {
        target: main_screen
        ignoreUnknownSignals: true
        function onMainScreenReady() {
            if (initialFileToOpen.toString() !== "")
                left_menu.openVeskFile(initialFileToOpen)
        }
    }

    // While the panel is in and not locked, a press anywhere else slides it out and goes on to
    // what lies beneath.
    MouseArea {
        parent: left_menu.parent
        anchors.fill: parent
        z: 1000
        // No cursor of its own: a MouseArea's arrow would hide the cursors beneath, even while it
        // takes no presses.
        cursorShape: undefined
        enabled: left_menu.isShow && !left_menu.isLocked
        propagateComposedEvents: true
        onPressed: {
            var p = mapToItem(left_menu, mouse.x, mouse.y)
            if (!left_menu.contains(p) && !handle.contains(mapToItem(handle, mouse.x, mouse.y)))
                left_menu.isShow = false
            mouse.accepted = false
        }
    }

    Image {
        id: logo
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 15
        height: width * 0.26021
        source: "qrc:/files/logo.svg"
        sourceSize.width: width
        fillMode: Image.PreserveAspectFit
    }

    ListView {
        id: strip
        objectName: "slideStrip"
        anchors.top: logo.bottom
        anchors.bottom: separator.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 15
        spacing: 10
        clip: true
        maximumFlickVelocity: 5000
        model: model_slide
        // Kept while held: the tile picked up, where on it the pointer took it, the last pointer.
        property var heldTile: null
        property real grabOffset: 0
        property real pointerY: 0
        property real lastStep: 0

        ScrollBar.vertical: ScrollBar {
            width: 20
            contentItem: Rectangle { implicitWidth: 20; radius: 4; color: "#1f75de" }
        }

        add: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 } }
        remove: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 100 } }
        displaced: Transition { NumberAnimation { properties: "x,y"; duration: 200 } }

        delegate: LeftMenuSlide {
            id: slide_tile
            objectName: "slideTile" + index
            width: strip.width - 30
            isSelected: model.active
            isLast: model.last
            hasSound: model.has_sound
            hasBackground: model.has_bgr
            slideId: model.slide_num
            galleryBackgroundId: model.has_gallery_bgr
            itemsIndex: index
            leftMenuShow: left_menu.isShow
            backgroundUrl: model_slide.backgroundUrl
            readerModeOn: left_menu.isReaderMode
            transform: Translate { y: slide_tile.isHolded ? strip.pointerY - strip.grabOffset - slide_tile.y : 0 }

            onClicked: {
                if (left_menu.isReaderMode)
                    reader.startAutoAnimation(index)
                else if (!isSelected)
                    left_menu.setActiveSlide(index)
            }
            onDuplicate: left_menu.duplicateSlide(index)
            onRemove: left_menu.ask("Удалить слайд?", function () { left_menu.removeSlide(index) })
            onRemoveBackground: left_menu.ask("Удалить фон?", function () {
                model_slide.removeBackground(index)
                background_selector.setDefaultBackgroundPage()
            })
            onRemoveSound: left_menu.ask("Удалить озвучку?", function () {
                model_slide.removeSound(index)
                left_menu.checkSound()
            })
            onPickedUp: {
                strip.interactive = false
                strip.pointerY = strip.contentItem.mapFromItem(null, 0, mouseY).y
                strip.grabOffset = strip.pointerY - y
                strip.heldTile = slide_tile
                strip.lastStep = Date.now()
            }
            onMouseYChanged: {
                if (!isHolded)
                    return
                strip.pointerY = strip.contentItem.mapFromItem(null, 0, mouseY).y
                strip.dropOver()
            }
            onPutDown: {
                strip.heldTile = null
                strip.interactive = true
                left_menu.hasChanges = true
            }
        }

        // The strip beneath its tiles: its presses still flick the strip.
        MouseArea {
            objectName: "stripEmptyArea"
            z: -1
            y: strip.originY
            width: strip.width
            height: Math.max(strip.contentHeight, strip.height)
            onPressed: left_menu.emptyStripPressed()
        }

        // The held tile over another tile's drop zone takes that tile's place.
        function dropOver() {
            if (!heldTile)
                return
            var from = heldTile.itemsIndex
            var to = strip.indexAt(width / 2, pointerY)
            if (to < 0 || to === from)
                return
            var target = strip.itemAtIndex(to)
            if (!target || !target.dropZone.visible)
                return
            var p = target.dropZone.mapFromItem(contentItem, width / 2, pointerY)
            if (p.y < 0 || p.y > target.dropZone.height)
                return
            model_slide.swap(from, to)
            // The active spread keeps its place in `activeSlideArrayId` also when another tile moved.
            left_menu.activeSlideArrayId = left_menu.rowData(to, SlideModel.ActiveRole) ? to
                                           : left_menu.rowData(from, SlideModel.ActiveRole) ? from
                                           : left_menu.activeSlideArrayId
        }

        footer: Item {
            width: strip.width - 30
            height: left_menu.isReaderMode ? 0 : width * 9 / 16 + strip.spacing
            visible: !left_menu.isReaderMode
            Item {
                id: add_tile
                objectName: "addSlideTile"
                y: strip.spacing
                width: parent.width
                height: width * 9 / 16
                opacity: add_area.containsMouse ? 1 : 0.5
                scale: add_area.pressed ? 0.9 : 1
                Image {
                    anchors.fill: parent
                    source: "qrc:/files/left_menu/add_slide_edge.svg"
                    sourceSize: Qt.size(width, height)
                }
                Image {
                    anchors.centerIn: parent
                    width: parent.height * 0.4
                    height: width
                    source: "qrc:/files/left_menu/btn_add_slide.svg"
                    sourceSize: Qt.size(width, height)
                }
                MouseArea {
                    id: add_area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: left_menu.addNewSlide()
                }
            }
        }

        // While a tile is held near an end of the strip, the strip scrolls towards it.
        Timer {
            interval: 16
            repeat: true
            running: strip.heldTile !== null
            onTriggered: {
                var now = Date.now()
                var step = 500 * (now - strip.lastStep) / 1000
                strip.lastStep = now
                var tileHeight = strip.heldTile.height
                var onScreen = strip.pointerY - strip.contentY
                var top = strip.originY
                var bottom = Math.max(top, strip.originY + strip.contentHeight - strip.height)
                var y = strip.contentY
                if (onScreen < tileHeight / 2)
                    y = Math.max(top, y - step)
                else if (strip.height - onScreen < tileHeight + 2 * strip.spacing)
                    y = Math.min(bottom, y + step)
                if (y !== strip.contentY) {
                    strip.pointerY += y - strip.contentY
                    strip.contentY = y
                    strip.dropOver()
                }
            }
        }
    }

    Rectangle {
        id: separator
        anchors.bottom: buttons.top
        anchors.bottomMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.9
        height: 1
        color: "#999999"
    }

    Column {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 15
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Grid {
            columns: 2
            spacing: 10
            visible: !left_menu.isReaderMode

            PanelButton { objectName: "btnSave"; caption: "Сохранить"; onClicked: left_menu.saveOrShowDialog() }
            PanelButton { objectName: "btnSaveAs"; caption: "Сохранить как"; onClicked: left_menu.saveAs() }
            PanelButton { objectName: "btnOpen"; caption: "Открыть"; onClicked: left_menu.showOpenDialog() }
            PanelButton { objectName: "btnNew"; caption: "Создать"; onClicked: left_menu.askCreateNew() }
            PanelButton {
                objectName: "btnLock"
                caption: ""
                icon: left_menu.isLocked ? "qrc:/files/right_menu/btn_lock_menu_on.svg"
                                         : "qrc:/files/right_menu/btn_lock_menu_off.svg"
                onClicked: left_menu.isLocked = !left_menu.isLocked
            }
        }
        PanelButton {
            objectName: "btnAbout"
            caption: "О программе"
            visible: !left_menu.isReaderMode
            onClicked: info_window.show()
        }
    }

    // The handle at the right edge slides the panel in and out.
    Item {
        id: handle
        objectName: "leftMenuHandle"
        x: parent.width
        anchors.verticalCenter: parent.verticalCenter
        width: getScaledValue(42)
        height: getScaledValue(85)
        Image {
            anchors.fill: parent
            source: "qrc:/files/left_menu/btn_show_left_menu.svg"
            sourceSize: Qt.size(width, height)
            mirror: left_menu.isShow
        }
        MouseArea {
            anchors.fill: parent
            enabled: left_menu.active
            onClicked: left_menu.isShow = !left_menu.isShow
        }
    }

    DialogWindow {
        id: dialog
        objectName: "leftMenuDialog"
        parent: left_menu.parent
        onAccepted: {
            var yes = left_menu.dialogYes
            left_menu.dialogYes = null
            left_menu.dialogNo = null
            if (yes)
                yes()
        }
        onDeclined: {
            var no = left_menu.dialogNo
            left_menu.dialogYes = null
            left_menu.dialogNo = null
            if (no)
                no()
        }
    }

    StartingFileDialog {
        id: save_dialog
        objectName: "saveDialog"
        selectExisting: false
        modality: Qt.NonModal
        title: "Сохранить проект"
        nameFilters: ["Проект (*.kelm)", "PDF для печати (*.pdf)", "Все файлы (*)"]
        onAccepted: left_menu.saveDialogAccepted(fileUrl, selectedNameFilter)
        onRejected: left_menu.saveDialogRejected()
    }

    StartingFileDialog {
        id: open_dialog
        objectName: "openDialog"
        title: "Открыть проект"
        nameFilters: ["Проект (*.kelm)", "Все файлы (*)"]
        onAccepted: left_menu.openDialogAccepted(fileUrl)
    }
}
