import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.3
import QtQuick.VirtualKeyboard 2.1
import QtQuick.VirtualKeyboard.Settings 2.1
import Qt.labs.settings 1.0
import Qt.labs.platform 1.1 as Platform
import QtMultimedia 5.15
import PaintCanvas 1.0
import "PictureSource.js" as PictureSource
import ShapeAI 1.0
import PageRuler 1.0
import SlideModel 1.0
import LocalUrl 1.0

// The editor screen: page area with the canvas, the menus and bars around it, every panel and
// window of the program, the shortcuts and the start and exit flows.
Item {
    id: main_screen
    objectName: "mainScreen"

    property real global_scale: calcScale()
    property int readerZLevel: 10
    property bool browserMode: false
    // The kiosk browser or the desktop cut-out has the screen (hideAll() to showAll()).
    property bool interfaceHidden: false
    property bool rightMenuWasShown: false

    signal mainScreenReady()

    function map(value, inputMin, inputMax, outputMin, outputMax) {
        return (value - inputMin) / (inputMax - inputMin) * (outputMax - outputMin) + outputMin
    }

    // The interface scale from the size of the window.
    function calcScale() {
        var w = Window.width
        var h = Window.height
        if (h < 720)
            return 0.62
        var s = map(Math.min(Math.max(h, 721), 1081), 721, 1081, 0.75, 1)
        var a = Math.min(Math.max(w / h, 4 / 3), 16 / 9)
        return s * map(a, 4 / 3, 16 / 9, 0.9375, 1)
    }

    function getScaledValue(val) {
        return Math.round(val * global_scale)
    }

    // Hides the interface so that the desktop shows through (kiosk browser, desktop cut-out). The
    // hidden items follow `interfaceHidden` by binding, so each keeps its own rule for when it
    // shows; the right menu is collapsed properly and comes back as it was.
    function hideAll() {
        if (!interfaceHidden)
            rightMenuWasShown = right_menu.isShow
        interfaceHidden = true
        left_menu.isShow = false
        if (right_menu.isShow)
            right_menu.toggleState()
        background_selector.opacity = 0
        if (camera_window.visible)
            camera_window.hide()
        if (paint_canvas.isReaderMode)
            reader.opacity = 0
        main_window.color = "#00000000"
    }

    // Also called when nothing is hidden (the browser's end may come twice); the right menu is
    // expanded again only by the return from a real hiding.
    function showAll() {
        if (paint_canvas.isReaderMode)
            reader.opacity = 1
        var returning = interfaceHidden
        interfaceHidden = false
        if (left_menu.isLocked && !paint_canvas.isReaderMode)
            left_menu.isShow = true
        if (returning && rightMenuWasShown && !right_menu.isShow)
            right_menu.toggleState()
        rightMenuWasShown = false
        main_window.color = "#FFFFFFFF"
    }

    function prepareAppToCloseBrowser() {
        browserController.opacity = 0
        showAll()
    }

    // The desktop cut-out: the interface steps aside and the cut-out window opens over the desktop.
    function startCutting() {
        scissors_window.isWhiteBoardMode = false
        hideAll()
        scissors_window.show()
    }

    function exitAction() {
        if (screenRecorder.isRecording)
            notification.show("Для выхода из программы необходимо остановить запись экрана!")
        else
            askToQuit()
    }

    function askToQuit() {
        var dialog = top_menu.saveChangesDialog
        dialog.message.text = left_menu.hasChanges ? "Сохранить изменения\n перед выходом?" : "Закрыть программу?"
        dialog.open()
    }

    // Where the editor's windows (library, image editor) may lie, in this item's coordinates: beside
    // the page panel while it is shown, because the panel lies above them. They lie above the
    // menus and the bars themselves.
    readonly property rect windowArea: {
        var left = left_menu.isShow ? left_menu.width : 0
        return Qt.rect(left, 0, width - left, height)
    }
    // Where the text toolbar may lie: it belongs to the page, under the menus and the bars, so it
    // keeps to the part of the window area that none of them covers.
    readonly property rect pageToolArea: {
        var right = Math.min(right_menu.x, top_menu.x)
        var bottom = Math.min(navi_layout.y, history_layout.y, copy_paste_layers_menu.y, readModeBtn.y)
        return Qt.rect(windowArea.x, 0, right - windowArea.x, bottom)
    }

    function pageLabel(rightHalf) {
        var spread = left_menu.activeSlideArrayId
        if (spread === 0)
            return rightHalf ? "Передняя обложка" : "Задняя обложка"
        if (!paint_canvas.numberingDisplay)
            return ""
        return String(2 * spread + (rightHalf ? 1 : 0))
    }

    anchors.fill: parent

    Component.onCompleted: Qt.callLater(function() {
        palette.activateBrush("pen")
        main_screen.mainScreenReady()
    })

    onMainScreenReady: {
        right_menu.toggleState()
        right_menu.isLocked = true
        update_window.checkTimer.start()
    }

    // A kiosk browser must not outlive the editor screen that covers it.
    Component.onDestruction: {
        if (browserMode)
            browserManager.killBrowserProcess()
    }

    Settings {
        property alias gridEnabled: paint_canvas.gridEnabled
        property alias numberingDisplay: paint_canvas.numberingDisplay
    }

    TextImageGenerator {
        id: textImageGenerator
        z: 0
        slideModel: left_menu.slideModel
        canvas: paint_canvas
    }

    // A click outside every panel hides the layer frame; the selection itself is kept.
    MouseArea {
        objectName: "outsideArea"
        anchors.fill: parent
        onClicked: {
            if (paint_canvas.selectedLayersSize > 0)
                paint_canvas.layersSelected(Qt.rect(0, 0, 0, 0), 0)
        }
    }

    // Not from the picture cache: an opened book writes its underlay to the same file as the last
    // one, and the cache would show the last book's.
    Image {
        id: back_image
        anchors.fill: parent
        cache: false
        fillMode: Image.PreserveAspectCrop
        // Cropped to the window: the picture is decoded at the size that covers it.
        sourceSize: Qt.size(width, height)
        visible: source != "" && !main_screen.interfaceHidden
        // A large picture takes a while to decode; past 200 ms the busy popup shows until it is in.
        onStatusChanged: {
            if (status !== Image.Loading)
                main_window.loading_popup.release("underlay")
        }
        Timer {
            interval: 200
            running: back_image.status === Image.Loading
            onTriggered: main_window.loading_popup.hold("underlay")
        }
    }
    // Emptied first, so the same address loads again (the picture behind it may have changed).
    Connections {
        target: left_menu.slideModel
        function onBackgroundUrlChanged(backgroundUrl) {
            back_image.source = ""
            back_image.source = PictureSource.of(backgroundUrl)
        }
    }

    Item {
        id: page_area
        objectName: "pageArea"
        visible: !main_screen.interfaceHidden
        anchors.centerIn: parent
        width: Math.round(Screen.width * 0.5979)
        height: Math.round(width * 0.7064)

        Rectangle {
            anchors.fill: parent
            color: "white"
        }

        PaintCanvas {
            id: paint_canvas
            objectName: "paintCanvas"
            anchors.fill: parent
            color: palette.paletteColor
            brushSize: palette.brushSize
            selectionMode: !palette.visible
            filledShape: palette.filledShape
            selectedShape: palette.selectedShape
            galleryDir: pathSingleton.getPituresLocationUrl()

            onColorChanged: palette.setColor(newColor)
            onTouchHold: {
                var p = paint_canvas.mapToItem(fast_color.parent, pos.x, pos.y)
                fast_color.show(p.x, p.y)
            }

            onOpenGallery: gallery_viewer.show(list)
            onOpenVideoPlayer: {
                if (videoPlayer.opacity === 0)
                    videoPlayer.opacity = 1
                videoPlayer.open(videoLayerId)
            }
            onSendVideoLink: videoPlayer.play(url)

            onCreateVideoThumbnail: previewPlayer.start(filePath)
            onVideoLayerAdded: main_window.loading_popup.close()
            onDecodingChanged: {
                if (decoding)
                    main_window.loading_popup.hold("decoding")
                else
                    main_window.loading_popup.release("decoding")
            }
            onCopyingErrored: {
                main_window.loading_popup.close()
                notification.show(copyError)
            }
            onBackgroundErrored: notification.show(error)

            // Drawing mode puts the page panel and the right menu away; selection mode brings
            // back what is locked open.
            onSelectionModeChanged: {
                if (!mode) {
                    left_menu.isShow = false
                    if (right_menu.isShow)
                        right_menu.toggleState()
                } else {
                    if (left_menu.isLocked && !reader.visible)
                        left_menu.isShow = true
                    if (right_menu.isLocked && !right_menu.isShow)
                        right_menu.toggleState()
                }
            }

            onLayersSelected: {
                layer_transform.setRect(bbox)
                layer_transform.rotation = angle
            }

            PageRuler {
                id: page_ruler
                objectName: "pageruler"
                rulerEnabled: ruler.visible
            }
            Connections {
                target: ruler
                function onRulerMoved() {
                    page_ruler.rulerStart = Qt.point(ruler.x, ruler.y)
                    page_ruler.rulerEnd = ruler.mapToItem(null, ruler.width, 0)
                }
            }

            SelectionRect {
                id: selection_rect
                objectName: "selectionRect"
                anchors.fill: parent
                enabled: paint_canvas.selectionMode && layer_transform.allowSelection
                onEndSelection: paint_canvas.selectLayersByRect(
                                    Qt.rect(band.x, band.y, band.width, band.height), multi)
            }

            // Eraser outlines: the mouse's while it is pressed, and one per finger.
            PointHandler {
                id: eraser_pointer
                acceptedDevices: PointerDevice.Mouse
                acceptedButtons: Qt.LeftButton
            }
            Rectangle {
                objectName: "mouseEraserOutline"
                visible: palette.activeTool === "eraser" && eraser_pointer.active
                width: palette.brushSize
                height: width
                radius: width / 2
                x: eraser_pointer.point.position.x - width / 2
                y: eraser_pointer.point.position.y - height / 2
                color: "transparent"
                border.width: 1
                border.color: "#33000000"
            }
            Repeater {
                model: palette.activeTool === "eraser" ? paint_canvas.touchNum : 0
                Rectangle {
                    readonly property int touchId: paint_canvas.touchIdFromIndex(index)
                    visible: touchId !== -1
                    width: palette.brushSize
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 1
                    border.color: "#33000000"
                    Connections {
                        target: paint_canvas
                        function onTouchPosChanged(id, newPos) {
                            if (id === touchId) {
                                x = newPos.x - width / 2
                                y = newPos.y - height / 2
                            }
                        }
                    }
                }
            }

            // Presses on the play buttons of gallery, video and link layers; other presses pass on.
            MouseArea {
                id: layer_button_area

                property int pressedId: -1
                property rect buttonRect

                function inside(x, y) {
                    return x >= buttonRect.x && x < buttonRect.x + buttonRect.width
                            && y >= buttonRect.y && y < buttonRect.y + buttonRect.height
                }

                anchors.fill: parent
                onPressed: {
                    pressedId = paint_canvas.getPressedPlayButtonId(mouse.x, mouse.y)
                    if (pressedId === -1) {
                        mouse.accepted = false
                        return
                    }
                    buttonRect = paint_canvas.getPlayButtonRect(pressedId)
                    paint_canvas.pressPlayButton(pressedId, true)
                    soundPlayer.stop()
                }
                onPositionChanged: paint_canvas.pressPlayButton(pressedId, inside(mouse.x, mouse.y))
                onCanceled: {
                    paint_canvas.pressPlayButton(pressedId, false)
                    pressedId = -1
                }
                onReleased: {
                    paint_canvas.pressPlayButton(pressedId, false)
                    if (inside(mouse.x, mouse.y))
                        paint_canvas.pressLayerButton(pressedId)
                    pressedId = -1
                }
            }
        }

        GridView {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            anchors.margins: getScaledValue(35)
            interactive: false
            clip: true
            cellWidth: 12
            cellHeight: 12
            model: Math.floor(page_area.width / 12) * Math.floor(page_area.height / 12)
            visible: paint_canvas.gridEnabled
            delegate: Rectangle {
                width: 12
                height: 12
                color: "transparent"
                border.width: 1
                border.color: "#20505050"
            }
        }

        Repeater {
            model: 2
            Rectangle {
                x: index * page_area.width / 2
                width: page_area.width / 2
                height: page_area.height
                color: "transparent"
                border.color: "#9DB2B2"

                Text {
                    objectName: index === 0 ? "leftPageLabel" : "rightPageLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: getScaledValue(4)
                    text: main_screen.pageLabel(index === 1)
                    font.family: "Calibri"
                    font.pixelSize: getScaledValue(24)
                    color: "#737373"
                    style: Text.Outline
                    styleColor: "white"
                }
            }
        }

        LayerTransform {
            id: layer_transform
            objectName: "layerTransform"
            canvas: paint_canvas
            menuArea: main_screen.pageToolArea
            minSize: paint_canvas.minSelectionSize
            maxSize: paint_canvas.maxSelectionSize

            onRectChanged: {
                // Moves snap to the grid; a resize (transform origin off the centre) does not.
                if (paint_canvas.gridEnabled && layer_transform.transformOrigin === Item.Center) {
                    var inset = getScaledValue(35)
                    var cell = grid.itemAt(newRect.x - inset, newRect.y - inset)
                    if (cell) {
                        newRect.x = cell.x + inset
                        newRect.y = cell.y + inset
                        layer_transform.x = newRect.x
                        layer_transform.y = newRect.y
                    }
                }
                paint_canvas.updateSelectedLayersRect(newRect)
            }
            onRotated: paint_canvas.rotateSelectedLayersRect(angle, center)
            onMenuClicked: {
                switch (action) {
                case "delete": paint_canvas.deleteSelectedLayers(); break
                case "edit":
                    // The editor works on one layer at a time: while it is open, editing another
                    // layer is refused and the editor keeps its own.
                    if (image_editor.visible)
                        break
                    image_editor.sourceImage = paint_canvas.editSelectedLayer()
                    image_editor.opacity = 1
                    break
                case "foreground": paint_canvas.selectedLayersChangeZ(true); break
                case "background": paint_canvas.selectedLayersChangeZ(false); break
                case "duplicate": paint_canvas.duplicateSelectedLayers(); break
                case "mirror": paint_canvas.mirrorSelectedLayers(); break
                case "group": paint_canvas.setLayerGroupState(PaintCanvas.LayerGroupGrouped); break
                case "ungroup": paint_canvas.setLayerGroupState(PaintCanvas.LayerGroupUngrouped); break
                case "save":
                    notification.show(paint_canvas.saveSelectedLayersAsImage()
                                      ? "Изображение сохранено в библиотеку" : "Ошибка при сохранении!")
                    break
                case "locking":
                    paint_canvas.lockingSelectedLayers(true)
                    layer_transform.locking = true
                    break
                case "looped":
                case "unlooped":
                    paint_canvas.turnAnimationLooped()
                    break
                }
            }
        }

        TextWindow {
            id: text_window
            toolArea: main_screen.pageToolArea
        }
    }

    ShapeAI {
        id: shape_detect
        objectName: "shapeDetect"
        width: Screen.width
        height: Screen.height
        visible: palette.recognizeShapeMode
        onShapeCreated: paint_canvas.createShapeFromAI(type, shape,
                                                       Qt.point((Screen.width - paint_canvas.width) / 2,
                                                                (Screen.height - paint_canvas.height) / 2))
    }

    FastColorSelector {
        id: fast_color
        objectName: "fastColor"
        drawingPalette: palette
        onSelectColor: {
            hide()
            palette.setColor(color)
            palette.setTool(palette.lastPaintTool)
        }
        onSelectEraser: {
            hide()
            palette.setTool("eraser")
        }
    }

    TopMenu {
        id: top_menu
        objectName: "topMenu"
        z: 2
        visible: !main_screen.interfaceHidden
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        onMinimized: {
            soundPlayer.stop()
            main_window.showMinimized()
        }
        onExitAction: main_screen.exitAction()
    }

    Connections {
        target: top_menu.saveChangesDialog
        function onAccepted() {
            if (left_menu.hasChanges) {
                left_menu.flagQuit = true
                left_menu.saveOrShowDialog()
            } else
                Qt.exit(0)
        }
        function onDeclined() {
            if (left_menu.hasChanges)
                Qt.exit(0)
        }
    }

    RightMenu {
        id: right_menu
        objectName: "rightMenu"
        z: 1
        visible: !main_screen.interfaceHidden
        anchors.right: parent.right
        anchors.rightMargin: getScaledValue(20)
        anchors.top: top_menu.bottom
        anchors.topMargin: getScaledValue(10)
        anchors.bottom: readModeBtn.top
        anchors.bottomMargin: getScaledValue(10)
        active: paint_canvas.selectionMode

        onActivated: {
            top_menu.showButtons(state)
            history_layout.opacity = state ? 1 : 0
        }
        onEraseAllClicked: paint_canvas.clearSlide()
        onTextClicked: text_window.show()
        onCameraClicked: camera_window.show()
        onShowPalette: {
            if (palette.visible) {
                if (showShapes && !palette.shapesPanelVisible)
                    palette.showShapesPanel()
                else if (showBrushes && !palette.brushesPanelVisible)
                    palette.showBrushesPanel()
                else
                    palette.hide()
            } else {
                palette.show()
                if (showShapes)
                    palette.showShapesPanel()
                if (showBrushes)
                    palette.showBrushesPanel()
            }
        }
        onRightMenuToolsClicked: {
            switch (button) {
            case "btn_palette": right_menu.showPalette(false, true); break
            case "btn_num": paint_canvas.numberingDisplay = !paint_canvas.numberingDisplay; break
            case "btn_enable_exit": pathSingleton.exitBtnEnabled = !pathSingleton.exitBtnEnabled; break
            case "btn_grid": paint_canvas.gridEnabled = !paint_canvas.gridEnabled; break
            case "btn_keyboard": keyboard.appEnabled = !keyboard.appEnabled; break
            case "btn_sound": soundWorkerQml.show(); break
            case "btn_browser": browser_window.show(); break
            case "btn_qr": qrTextWindow.show(); break
            case "btn_link": linkTextWindow.show(); break
            case "btn_printer": printerWorkerQml.show(); break
            case "btn_show_gallery": image_gallery.show(); break
            case "btn_background": background_selector.show(right_menu.getBackgroundButtonRect()); break
            case "btn_scissors": main_screen.startCutting(); break
            case "btn_video":
                video_dialog.show()
                break
            }
        }

        StartingFileDialog {
            id: video_dialog
            objectName: "videoDialog"
            title: "Выберите файл видео"
            nameFilters: ["Video files (*.avi *.mp4 *.mpeg *.mkv *.mov)"]
            onAccepted: {
                main_window.loading_popup.open()
                paint_canvas.addVideo(fileUrl)
            }
        }
    }
    Binding { target: right_menu.tools; property: "numberingChecked"; value: paint_canvas.numberingDisplay }
    Binding { target: right_menu.tools; property: "exitChecked"; value: pathSingleton.exitBtnEnabled }
    Binding { target: right_menu.tools; property: "gridChecked"; value: paint_canvas.gridEnabled }
    Binding { target: right_menu.tools; property: "keyboardChecked"; value: keyboard.appEnabled }

    UIButton {
        id: readModeBtn
        objectName: "readModeBtn"
        visible: !main_screen.interfaceHidden
        scale_factor: getScaledValue(80) / 64
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: getScaledValue(20)
        button_body.icon.source: "qrc:/files/btn_play.svg"
        Behavior on opacity { NumberAnimation { duration: 200 } }
        onClicked: {
            if (palette.visible)
                palette.hide()
            soundPlayer.stop()
            reader.open()
        }
    }

    OutsiderBrowserController {
        id: browserController
        objectName: "browserController"
        anchorItem: top_menu
        onDeferredСloseBrowser: {
            main_screen.prepareAppToCloseBrowser()
            close_browser_timer.start()
        }
    }
    Timer {
        id: close_browser_timer
        interval: 400
        onTriggered: browserManager.closeBrowser()
    }

    // The kiosk browser's life: the loader screen stays on top while it starts, lets every input
    // through to it while it shows, and takes both flags back when it is gone.
    Connections {
        target: browserManager
        function onBrowserCalled() {
            main_window.flags |= Qt.WindowStaysOnTopHint
        }
        function onBrowserOpened() {
            console.debug("browser opened")
            browserController.placeOverAnchor()
            main_screen.browserMode = true
            main_screen.hideAll()
            main_window.flags |= Qt.WindowTransparentForInput
            browserController.show()
        }
        function onBrowserNotFounded() {
            main_screen.prepareAppToCloseBrowser()
        }
        function onBrowserClosed() {
            if (main_screen.browserMode) {
                console.debug("browser closed")
                main_screen.browserMode = false
                main_window.flags &= ~Qt.WindowTransparentForInput
            }
            // Also after a browser that never showed a window: the stay-on-top flag came with
            // the call, and a screen pinned on top would cover every other program.
            main_window.flags &= ~Qt.WindowStaysOnTopHint
        }
    }

    CopyPasteLayersMenu {
        id: copy_paste_layers_menu
        objectName: "copyPasteLayersMenu"
        z: 2
        canvas: paint_canvas
        anchors.left: page_area.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: getScaledValue(40)
        visible: !reader.visible && scissors_window.isWhiteBoardMode && !main_screen.browserMode
    }

    Row {
        id: navi_layout
        objectName: "naviLayout"
        z: 2
        visible: !main_screen.interfaceHidden
        // Centred, unless the undo bar beside the copy bar reaches that far (smaller screens): then
        // it starts the bar's margin after it, so no button lies over another.
        x: Math.max(Math.round((parent.width - width) / 2),
                    history_layout.x + history_layout.width + getScaledValue(26))
        anchors.bottom: parent.bottom
        anchors.bottomMargin: getScaledValue(15)
        spacing: getScaledValue(30)

        readonly property bool lastSpread: left_menu.activeSlideArrayId === left_menu.slidesCount - 1

        UIButtonText {
            objectName: "naviSound"
            scale_factor: global_scale
            button_text.text: "Озвучка"
            button_body.icon.source: soundPlayer.hasSound ? "qrc:/files/btn_sound.svg"
                                                          : "qrc:/files/btn_sound_disabled.svg"
            onClicked: {
                if (!soundPlayer.hasSound) {
                    soundWorkerQml.show()
                    return
                }
                if (soundPlayer.playbackState === Audio.PlayingState)
                    soundPlayer.pause()
                else
                    soundPlayer.play()
            }
        }
        // The buttons keep their places: a disabled one is fully transparent, so a second press
        // on the same spot never lands on a button that moved there.
        UIButtonText {
            objectName: "naviHome"
            scale_factor: global_scale
            enabled: left_menu.activeSlideArrayId > 0
            opacity: enabled ? 1 : 0
            button_text.text: "Главная"
            button_body.icon.source: "qrc:/files/navi_home.svg"
            onClicked: left_menu.setActiveSlide(0)
        }
        UIButtonText {
            objectName: "naviBack"
            scale_factor: global_scale
            enabled: left_menu.activeSlideArrayId > 0
            opacity: enabled ? 1 : 0
            button_text.text: "Назад"
            button_body.icon.source: "qrc:/files/navi_back.svg"
            onClicked: left_menu.setActiveSlide(left_menu.activeSlideArrayId - 1)
        }
        // "Добавить" takes the place of "Вперед" on the last spread.
        Item {
            width: navi_forward.width
            height: navi_forward.height

            UIButtonText {
                id: navi_forward
                objectName: "naviForward"
                scale_factor: global_scale
                enabled: !navi_layout.lastSpread
                opacity: enabled ? 1 : 0
                button_text.text: "Вперед"
                button_body.icon.source: "qrc:/files/navi_forward.svg"
                onClicked: left_menu.setActiveSlide(left_menu.activeSlideArrayId + 1)
            }
            UIButtonText {
                id: navi_add
                objectName: "naviAdd"
                scale_factor: global_scale
                enabled: navi_layout.lastSpread
                opacity: enabled ? 1 : 0
                button_text.text: "Добавить"
                button_body.icon.source: "qrc:/files/navi_add.svg"
                onClicked: left_menu.addNewSlide()
                // The preview of the spread being left is taken while it is still on the canvas.
                Connections {
                    target: navi_add.mouse_area
                    function onPressed() {
                        if (!left_menu.isShow)
                            left_menu.updatePreview()
                    }
                }
            }
        }
    }

    Row {
        id: history_layout
        objectName: "historyLayout"
        z: 2
        anchors.left: copy_paste_layers_menu.right
        anchors.leftMargin: getScaledValue(26)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: getScaledValue(20)
        spacing: getScaledValue(74)
        opacity: 0
        visible: opacity > 0 && !main_screen.interfaceHidden
        Behavior on opacity { NumberAnimation { duration: 200 } }

        // A disabled button swallows its clicks, as the area under it does not take them.
        MouseArea {
            width: getScaledValue(98)
            height: getScaledValue(66)

            Button {
                objectName: "historyBack"
                anchors.fill: parent
                padding: getScaledValue(15)
                enabled: paint_canvas.isHistoryBack
                opacity: enabled ? 1 : 0.5
                icon.source: "qrc:/files/button_history_back.svg"
                icon.color: "transparent"
                icon.width: getScaledValue(98 - 2 * 15)
                icon.height: getScaledValue(66 - 2 * 15)
                background: Item {}
                onClicked: paint_canvas.historyAction(true)
            }
        }
        MouseArea {
            width: getScaledValue(98)
            height: getScaledValue(66)

            Button {
                objectName: "historyForward"
                anchors.fill: parent
                padding: getScaledValue(15)
                enabled: paint_canvas.isHistoryForward
                opacity: enabled ? 1 : 0.5
                icon.source: "qrc:/files/button_history_next.svg"
                icon.color: "transparent"
                icon.width: getScaledValue(98 - 2 * 15)
                icon.height: getScaledValue(66 - 2 * 15)
                background: Item {}
                onClicked: paint_canvas.historyAction(false)
            }
        }
    }

    // The editor's windows and panels; each keeps its id and the properties the shell reads.
    // The windows lie above the menus and the bars (stacking 3), so that one moved over them keeps
    // its controls, and beside the page panel, which lies above them.
    BackgroundSelector {
        id: background_selector
        objectName: "backgroundSelector"
        z: 3
        availableArea: main_screen.windowArea
        isFirstPage: left_menu.activeSlideArrayId === 0
    }
    WebBrowserWindow {
        id: browser_window
        z: 3
        availableArea: main_screen.windowArea
    }
    ImageGallery {
        id: image_gallery
        objectName: "imageGallery"
        z: 3
        availableArea: main_screen.windowArea
        onAddElementsToCanvas: paint_canvas.addImages(elements)
        onAddGalleryToCanvas: paint_canvas.addGallery(elements)
        onSetBackgroundImage: {
            paint_canvas.setBackground(imgPath, -1)
            background_selector.updatePreviewBackgroundSelector(-1)
        }
        onSetCoverImage: {
            left_menu.slideModel.setBackgroundUrl(imgPath)
            background_selector.updatePreviewCoverSelector(-1)
        }
    }
    // What the picture library cannot do is said, with the name and the reason.
    Connections {
        target: gallery
        function onErrored(text) { notification.show(text) }
    }
    LeftMenu {
        id: left_menu
        objectName: "leftMenu"
        z: 11
        visible: !main_screen.interfaceHidden
        // The text window's press outside it lies beneath the panel; the strip's empty area is
        // outside the text as well.
        onEmptyStripPressed: {
            if (text_window.visible)
                text_window.hideAndFinish()
        }
    }
    CameraWindow {
        id: camera_window
        z: 3
        availableArea: main_screen.windowArea
        onTakeScreenshot: paint_canvas.addScreenshot(result, Qt.rect(0, 0, 0, 0), Qt.point(0, 0), isMirrored)
    }
    GalleryViewer { id: gallery_viewer; z: 11 }
    Item {
        anchors.fill: parent
        Palette {
            id: palette
            objectName: "palette"
            onActiveToolChanged: paint_canvas.setActiveTool(activeTool)
        }
        // The ruler guide: nothing in the interface shows it.
        Item {
            id: ruler
            visible: false
            signal rulerMoved()
        }
        Item { id: compass }
    }
    ScissorsWindow {
        id: scissors_window
        anchors.fill: parent
        onTakeDesktopScreenshot: paint_canvas.takeDesktopScreenshot(roi)
        onEndCutting: {
            scissors_window.isWhiteBoardMode = true
            main_screen.showAll()
        }
    }

    InputPanel {
        id: keyboard
        objectName: "keyboard"

        // Read once at creation (below); the menu's "Клавиатура" flips it.
        property bool appEnabled: false

        z: 4
        width: main_screen.width / 2
        active: appEnabled && Qt.inputMethod.visible
        visible: active
        externalLanguageSwitchEnabled: true

        onAppEnabledChanged: utils.setEnabledVirtualKeyboard(appEnabled)
        onVisibleChanged: {
            if (visible) {
                x = (main_screen.width - width) / 2
                y = main_screen.height - height
            }
        }
        onExternalLanguageSwitch: {
            VirtualKeyboardSettings.locale = localeList[(currentIndex + 1) % localeList.length]
        }

        Repeater {
            model: 2
            MouseArea {
                x: index === 0 ? 0 : keyboard.width - width
                width: keyboard.width / 26
                height: keyboard.height
                drag.target: keyboard
                drag.minimumX: -keyboard.width / 2
                drag.maximumX: main_screen.width - keyboard.width / 2
                drag.minimumY: -keyboard.height / 2
                drag.maximumY: main_screen.height - keyboard.height / 2
            }
        }

        // Qt 5 times QML timers with the animation driver: while one runs, the window prepares a
        // frame at every refresh even when nothing changes. The keyboard's full-screen input field
        // blinks its cursor with a timer that always runs; it runs only while the keyboard shows.
        // The keyboard offers no public way to reach that timer, so it is found in the keyboard's
        // own items; the number found is kept, so that a keyboard built otherwise, where the walk
        // finds nothing, shows in the tests instead of waking the program for ever.
        property int blinkTimersTied: 0
        function blinkOnlyWhileShown(node) {
            var tied = 0
            var children = node.data || []
            for (var i = 0; i < children.length; ++i) {
                var child = children[i]
                if (String(child).startsWith("QQmlTimer") && child.repeat) {
                    child.running = Qt.binding(function() { return keyboard.active })
                    ++tied
                } else {
                    tied += blinkOnlyWhileShown(child)
                }
            }
            return tied
        }

        Component.onCompleted: {
            appEnabled = utils.getEnabledVirtualKeyboard()
            VirtualKeyboardSettings.activeLocales = ["en_GB", "ru_RU"]
            keyboard.keyboard.style.selectionHandle = null
            blinkTimersTied = blinkOnlyWhileShown(keyboard.keyboard.shadowInputControl)
        }
    }

    SoundWorkerQml { id: soundWorkerQml }
    PrinterWorkerQml {
        id: printerWorkerQml
        Component.onCompleted: printerWorkerQml.left_menu = left_menu
    }
    InfoWindow {
        id: info_window
        anchors.fill: parent
        z: 12
    }

    Notification {
        id: notification
        objectName: "notification"
    }

    UpdateWindow { id: update_window }

    // The screen recorder's controls while it records; nothing in the interface starts it.
    Platform.SystemTrayIcon {
        id: record_tray
        objectName: "recordTray"
        visible: screenRecorder.isRecording
        icon.source: screenRecorder.isPaused ? "qrc:/files/screen_rec/btn_pause_rec.svg"
                                             : "qrc:/files/screen_rec/btn_start_rec.svg"
        onActivated: record_menu.open()
        menu: Platform.Menu {
            id: record_menu
            objectName: "recordMenu"
            Platform.MenuItem {
                objectName: "resumeRecordItem"
                text: "Возобновить запись"
                visible: screenRecorder.isPaused
                onTriggered: screenRecorder.startRecord()
            }
            Platform.MenuItem {
                objectName: "pauseRecordItem"
                text: "Пауза"
                visible: !screenRecorder.isPaused
                onTriggered: screenRecorder.pauseRecord()
            }
            Platform.MenuItem {
                objectName: "stopRecordItem"
                text: "Остановить запись"
                onTriggered: screenRecorder.stopRecord()
            }
        }
    }
    QRTextWindow { id: qrTextWindow }
    LinkTextWindow { id: linkTextWindow }
    Item { id: videoTextWindow }
    ImageEditor {
        id: image_editor
        objectName: "imageEditor"
        // Above the bottom bar, so a window dragged down keeps its buttons reachable.
        z: 3
        availableArea: main_screen.windowArea
        // The result goes to the layer the editor was opened on, whatever is selected now.
        onOpacityChanged: {
            if (opacity === 0)
                paint_canvas.replaceEditedLayer(bake())
        }
        onBusyChanged: {
            if (busy)
                main_window.loading_popup.hold("imageEditor")
            else
                main_window.loading_popup.release("imageEditor")
        }
    }
    // The page is about to change to another spread: the edit goes into its layer first and the
    // editor closes, as the text windows finish their edits. An accepted edit whose bake still runs
    // is waited for; so is one when a save is about to take the page's layers.
    Connections {
        target: left_menu
        function onStartedWorkWithSlide() {
            if (!image_editor.visible)
                return
            paint_canvas.replaceEditedLayer(image_editor.bake())
            image_editor.opacity = 0
        }
        function onAboutToSave() {
            if (image_editor.baking)
                paint_canvas.replaceEditedLayer(image_editor.bake())
        }
    }
    VideoPlayer { id: videoPlayer; z: 11 }
    Item {
        id: simpleWebWindow
        z: 11
        // The link of a pressed link layer; the manager itself refuses anything but a web address.
        Connections {
            target: paint_canvas
            function onOpenBrowserAndSendLink(link) {
                browserManager.openBrowser(link)
            }
        }
    }

    // Loads its source only when played, so that changing spreads never builds or stops a media
    // pipeline on the GUI thread.
    Audio {
        id: soundPlayer
        property bool hasSound: false
        autoLoad: false
        volume: 1

        // The narration of the active spread.
        function checkSound() {
            stop()
            hasSound = left_menu.loadNarration(soundPlayer)
        }
    }

    Reader {
        id: reader
        z: readerZLevel
    }
    // The read-only reader of a book given on the command line: the page panel stays away and the
    // busy popup stays up until the reader has the book.
    Connections {
        target: main_window
        function onLoadReader() {
            reader.onlyReadMode = true
            left_menu.isShow = false
            runReaderTimer.start()
        }
    }
    Timer {
        id: runReaderTimer
        interval: 500
        onTriggered: reader.open()
    }
    // When that book cannot be opened, no reader comes up on an empty book: the editor stays, as
    // after a start without a book, and the page panel's error toast is not covered by the popup.
    Connections {
        target: left_menu.slideModel
        function onProjectOpenErrored() {
            if (!reader.onlyReadMode)
                return
            runReaderTimer.stop()
            reader.onlyReadMode = false
            if (reader.visible)
                reader.close()
            left_menu.isShow = left_menu.isLocked
            main_window.loading_popup.close()
        }
    }

    PreviewPlayer { id: previewPlayer }

    // While the right menu is expanded and unlocked, a press anywhere else collapses it and still
    // reaches whatever lies beneath.
    MouseArea {
        objectName: "collapseArea"
        anchors.fill: parent
        z: 100
        // No cursor of its own: a MouseArea's arrow would hide the cursors beneath, even while it
        // takes no presses.
        cursorShape: undefined
        enabled: right_menu.isShow && !right_menu.isLocked
        onPressed: {
            mouse.accepted = false
            var p = mapToItem(right_menu, mouse.x, mouse.y)
            if (!right_menu.isOverControl(right_menu, p.x, p.y))
                right_menu.toggleState()
        }
    }

    Shortcut {
        sequences: [StandardKey.Open]
        onActivated: left_menu.showOpenDialog()
    }
    Shortcut {
        sequences: [StandardKey.Save]
        onActivated: left_menu.saveOrShowDialog()
    }
    Shortcut {
        sequences: [StandardKey.Undo]
        onActivated: paint_canvas.historyAction(true)
    }
    Shortcut {
        sequences: [StandardKey.Redo]
        onActivated: paint_canvas.historyAction(false)
    }
    Shortcut {
        sequences: [StandardKey.Delete]
        onActivated: {
            if (image_gallery.visible) {
                image_gallery.openDeleteFileDialog()
            } else if (paint_canvas.selectedLayersSize > 0 && layer_transform.visible) {
                // Only a selection the user sees: a press outside the page hides the frame while
                // the canvas keeps its selection.
                paint_canvas.deleteSelectedLayers()
            } else {
                right_menu.erase_dialog.message.text = "Очистить все?"
                right_menu.erase_dialog.open()
            }
        }
    }
    Shortcut {
        sequences: [StandardKey.Print]
        onActivated: paint_canvas.startPrintSlides()
    }
    Shortcut {
        sequence: "Escape"
        onActivated: {
            if (notification.opened) {
                notification.close()
            } else if (reader.visible) {
                if (reader.onlyReadMode)
                    reader.exit()
                else
                    reader.close()
            } else if (image_gallery.visible) {
                image_gallery.hide()
            } else {
                top_menu.exitAction()
            }
        }
    }
}
