import QtQuick 2.15
import QtQml 2.15
import QtQuick.Controls 2.12
import QtQuick.Window 2.15 as QQW
import QtMultimedia 5.15
import Qt3D.Render 2.15
import Vesk 1.0

// The book: the open spread as two flat pages, and while a page turns, a sheet curling over the
// spine in 3-D. The pages are pictures of the canvas, which shows the spread being read; the layer
// buttons keep working on them. The flat pages are the canvas's own halves, taken from the canvas
// (which then no longer draws in its own place), live between turns and held through a turn; they
// lie flat facing the viewer, so the 3-D scene would draw them unchanged at many times the cost.
// Only the sheet is 3-D, and only while a page turns.
Item {
    id: reader
    objectName: "reader"

    property int currentPage: 0
    readonly property int pageCount: left_menu.slidesCount
    readonly property bool isFirstPage: currentPage === 0
    readonly property bool isSecondPage: currentPage === 1
    readonly property bool isPenultimatePage: currentPage === pageCount - 1
    readonly property bool isEndPage: currentPage === pageCount
    property bool hasSound: false
    property bool onlyReadMode: false
    property bool isLeftAnimation: false
    property bool isLock: false
    readonly property int startX: Math.floor(width / 1920 * 960)
    readonly property int startY: Math.floor(height / 1080 * 130)
    readonly property int pageWidth: Math.floor(page_area.width / 2)
    readonly property int pageHeight: Math.floor(page_area.height)

    property bool leftPageVisible: false
    property bool rightPageVisible: true
    property bool pagesLive: true
    // The 3-D scene is up: rendering, though not necessarily shown yet.
    property bool sheetVisible: false
    // The scene's picture holds the sheet as it lies now, and is shown.
    property bool sheetShown: false
    // The frame the scene must have drawn before the sheet shows (BookScene3D.awaitFrame()).
    property int awaitedFrame: 0
    // Frames the scene still draws, out of sight, while the book opens (see open()).
    property int rehearsalFrames: 0
    // How the turn being prepared moves once the sheet shows: by the pointer held at `handPoint`
    // (scene coordinates), or by itself.
    property bool turnByHand: false
    property vector2d handPoint
    // Of the sheet's two pictures, the one that holds the spread on the canvas; the other is spare
    // and takes the spread turned to when a turn begins. They swap roles when a turn lands.
    property var currentPicture: sheet.material.pageImage
    readonly property var sparePicture: currentPicture === sheet.material.pageImage
        ? sheet.material.backImage : sheet.material.pageImage
    // The sheet is turning or being dragged: it is ticked once per rendered frame.
    readonly property bool sheetMoving: sheet.geometry.pageState !== PageGeometry.Idle
    property real tickPhase: 0

    // The four flip sounds, each decoded once and replayed from its start at every turn: a media
    // player handed a new source at each turn stops its old pipeline on the GUI thread, which can
    // block it for good. Without a sound server a play costs nothing.
    readonly property var flipSounds: [flip_sound_1, flip_sound_2, flip_sound_3, flip_sound_4]

    function open() {
        if (onlyReadMode)
            reader.opacity = 1
        else
            main_window.loading_popup.open()

        left_menu.setActiveSlide(0)
        left_menu.isReaderMode = true
        left_menu.isShow = false
        paint_canvas.isReaderMode = true
        paint_canvas.update()
        paint_canvas.selectLayersByRect(Qt.rect(0, 0, 0, 0), false)

        initGeometries()
        for (var i = 0; i < pageImages.length; ++i) {
            pageImages[i].canvas = paint_canvas
            pageImages[i].scheduleUpdate()
        }
        currentPicture = sheet.material.pageImage
        pagesLive = true

        currentPage = left_menu.activeSlideArrayId
        rightPageVisible = !isEndPage
        leftPageVisible = !isFirstPage
        checkSound()

        // The 3-D scene builds itself out of sight while the book opens, so that the first turn
        // starts and runs as any other: the software renderer makes its drawing code for a shader,
        // a picture and each face of the sheet only when it first draws them, in the middle of a
        // frame. The scene's first frame only builds it; the next ones draw the sheet lying on the
        // right page (its front), lying on the left page (its back), and on the right page again,
        // and its picture is put on the window too, too faint to be seen (see sceneDrawn()).
        sheetShown = false
        sheetVisible = true
        rehearsalFrames = 4
        awaitedFrame = scene.awaitFrame()

        editor_button.opacity = onlyReadMode ? 0 : 1
        if (!onlyReadMode)
            reader.opacity = 1
        popup_close_timer.start()
    }

    function close() {
        left_menu.isReaderMode = false
        left_menu.isShow = left_menu.isLocked
        paint_canvas.isReaderMode = false
        paint_canvas.update()
        soundPlayer.stop()
        rehearsalFrames = 0
        sheetVisible = false
        sheetShown = false
        for (var i = 0; i < pageImages.length; ++i)
            pageImages[i].canvas = null
        if (!onlyReadMode)
            reader.opacity = 0
    }

    function exit(closeApp) {
        if (closeApp) {
            main_window.loading_popup.open()
            close()
            quit_timer.start()
        } else {
            exit_dialog.message.text = "Закрыть программу?"
            exit_dialog.open()
        }
    }

    // Screen positions map directly onto the scene's page coordinates, y pointing up.
    function convertToWorldCoordinate(mousePosition) {
        return Qt.vector3d(mousePosition.x, reader.height - mousePosition.y, 0)
    }

    function startManualAnimation(mousePosition) {
        if (sheet.geometry.pageState !== PageGeometry.Idle || isLock)
            return
        var toLeft = mousePosition.x < reader.width / 2
        if ((toLeft && isFirstPage) || (!toLeft && isEndPage))
            return
        sheet.geometry.setStartPosition(toLeft)
        var world = convertToWorldCoordinate(mousePosition)
        var point = Qt.vector2d(world.x, world.y)
        if (!sheet.geometry.checkMousePosition(point))
            return

        turnByHand = true
        handPoint = point
        beginTurn(toLeft)
        turnTo(toLeft ? currentPage - 1 : currentPage + 1)
        playFlipSound()
    }

    function startAutoAnimation(pageIndex) {
        if (isLock || pageIndex === currentPage)
            return
        var toLeft = pageIndex < currentPage
        sheet.geometry.setStartPosition(toLeft)
        turnByHand = false
        beginTurn(toLeft)
        turnTo(pageIndex)
        playFlipSound()
    }

    // The scene has drawn the sheet lying on the page it turns from, over the flat page that shows
    // the same: the sheet shows, the page beneath it takes the spread turned to, and the sheet moves.
    function showSheet() {
        sheetShown = true
        if (isLeftAnimation) {
            leftPageVisible = !isFirstPage
            left_page.scheduleUpdate()
        } else {
            rightPageVisible = !isEndPage
            right_page.scheduleUpdate()
        }
        if (!turnByHand) {
            sheet.geometry.startAutoAnimation(isLeftAnimation)
            return
        }
        sheet.geometry.mousePressed(handPoint)
        // The pointer moved on or was let go while the scene drew.
        if (reader_mouse.pressed)
            sheet.geometry.mouseDragged(reader_mouse.worldPoint(reader_mouse.mouseX, reader_mouse.mouseY))
        else
            sheet.geometry.mouseReleased()
    }

    function sceneDrawn(serial) {
        if (serial !== awaitedFrame || !sheetVisible || sheetShown)
            return
        if (isLock) {
            showSheet()
        } else if (--rehearsalFrames > 0) {
            var onLeft = rehearsalFrames === 2
            sheet.geometry.setStartPosition(onLeft)
            sheet.material.swapped = onLeft
            awaitedFrame = scene.awaitFrame()
        } else {
            sheetVisible = false
        }
    }

    function endAnimation(flipIsSuccess) {
        if (flipIsSuccess) {
            if (isLeftAnimation) {
                rightPageVisible = !isEndPage
                right_page.scheduleUpdate()
            } else {
                leftPageVisible = !isFirstPage
                left_page.scheduleUpdate()
            }
            currentPicture = sparePicture
        } else if (isLeftAnimation) {
            currentPage += 1
            activateCurrent()
            if (isSecondPage)
                leftPageVisible = true
            left_page.scheduleUpdate()
        } else {
            currentPage -= 1
            activateCurrent()
            if (isPenultimatePage)
                rightPageVisible = true
            right_page.scheduleUpdate()
        }
        pagesLive = true
        checkSound()
        unlock_timer.start()
    }

    function checkSound() {
        hasSound = left_menu.loadNarration(soundPlayer)
    }

    // The pages keep the canvas as it was last drawn through the turn. The sheet comes up out of
    // sight, lying flat on the page it turns from with the picture of the spread read now on its
    // upper face, and shows once the scene has drawn it (showSheet()).
    function beginTurn(toLeft) {
        soundPlayer.stop()
        isLock = true
        isLeftAnimation = toLeft
        pagesLive = false
        if (!currentPicture.showsCanvas())
            currentPicture.scheduleUpdate()
        // A sheet lying on the right page shows its front; one on the left page, its mesh mirrored,
        // shows its back.
        sheet.material.swapped = toLeft ? currentPicture === sheet.material.pageImage
                                        : currentPicture === sheet.material.backImage
        rehearsalFrames = 0
        sheetShown = false
        sheetVisible = true
        awaitedFrame = scene.awaitFrame()
    }

    // The canvas shows the spread of `page` (the covers at the end page), and the sheet's spare
    // picture takes it for the face that comes up as the sheet turns over.
    function turnTo(page) {
        currentPage = page
        activateCurrent()
        sparePicture.scheduleUpdate()
    }

    function activateCurrent() {
        left_menu.setActiveSlide(isEndPage ? 0 : currentPage)
    }

    function playFlipSound() {
        // random() may give exactly 0, which would pick no sound at all.
        var index = Math.max(0, Math.ceil(Math.random() * 4) - 1)
        var sound = flipSounds[index]
        sound.stop()
        sound.play()
    }

    function initGeometries() {
        var rightArea = Qt.rect(startX, startY, pageWidth, pageHeight)
        sheet.geometry.init("sheetGeometry", rightArea)
    }

    function updateTopMenu() {
        top_menu.showButtons(left_menu.isShow && !pathSingleton.exitBtnEnabled)
    }

    property var pageImages: [sheet.material.pageImage, sheet.material.backImage]

    anchors.fill: parent
    opacity: 0
    visible: opacity > 0

    // One tick per rendered frame, and only while the sheet moves.
    NumberAnimation on tickPhase {
        running: reader.sheetMoving && reader.visible
        from: 0
        to: 1
        duration: 1000
        loops: Animation.Infinite
    }
    onTickPhaseChanged: {
        sheet.geometry.tick()
    }

    Connections {
        target: left_menu
        function onIsShowChanged() { reader.updateTopMenu() }
    }
    Connections {
        target: pathSingleton
        function onExitBtnEnabledChanged() { reader.updateTopMenu() }
    }

    // While the reader covers the window (it fills the editor screen, which fills the window), nothing
    // beneath it is drawn, and the window's own white is its backing: drawing the editor screen and a
    // white cover over it took a large share of every frame of a turn. The items beneath keep their
    // visibility and state (their hide handlers must not run): each is held out of the picture by an
    // unseen layer that hides its source.
    readonly property bool coversWindow: visible && opacity === 1
    readonly property bool windowIsWhite: QQW.Window.window !== null && Qt.colorEqual(QQW.Window.window.color, "white")

    // The siblings stacked under the reader: a lower z, or the same z and made before it.
    function itemsBeneath() {
        var siblings = parent ? parent.children : []
        var beneath = []
        var before = true
        for (var i = 0; i < siblings.length; ++i) {
            var item = siblings[i]
            if (item === reader)
                before = false
            else if (item.z < reader.z || (item.z === reader.z && before))
                beneath.push(item)
        }
        return beneath
    }

    Repeater {
        model: reader.coversWindow ? reader.itemsBeneath() : []
        ShaderEffectSource {
            visible: false
            live: false
            hideSource: true
            sourceItem: modelData
        }
    }

    // The backing in a window of any other colour.
    Rectangle {
        anchors.fill: parent
        z: 0
        color: "white"
        visible: !reader.windowIsWhite
    }

    Image {
        anchors.fill: parent
        z: 1
        fillMode: Image.PreserveAspectCrop
        source: back_image.source
        sourceSize: Qt.size(width, height)
        visible: source != ""
    }

    // The flat pages. The reader fills the editor screen, the page area's parent.
    FlatPage {
        id: left_page
        objectName: "leftFlatPage"
        x: page_area.x
        shown: reader.leftPageVisible
    }
    FlatPage {
        id: right_page
        objectName: "rightFlatPage"
        x: page_area.x + width
        shown: reader.rightPageVisible
    }

    component FlatPage: ShaderEffectSource {
        property bool shown
        y: page_area.y
        z: 2
        width: paint_canvas.width / 2
        height: paint_canvas.height
        visible: reader.visible && shown
        live: reader.pagesLive
        sourceItem: reader.visible ? paint_canvas : null
        sourceRect: Qt.rect(x - page_area.x, 0, width, height)
        hideSource: reader.visible
    }

    // The turning sheet: one mesh, the forward side on its front face and the back side on its back.
    // The scene covers only the columns the sheet shows in now, over the whole height (a sheet
    // standing up near the spine reaches past the top and bottom of the window), in steps of 64
    // pixels so that its picture is not made anew at every frame. A point x from the spine and z
    // towards the camera shows at x · distance ÷ (distance − z), so the sheet's least and greatest x,
    // taken at its greatest z, bound what it shows. The sheet bends but does not stretch, so each of
    // its points stays within a page's width of the spine, and it never shows more than pageWidth ÷
    // √(1 − (pageWidth ÷ distance)²) either side of it.
    // Its area changes only while it is up; what it shows then is current from the frame it has
    // been drawn in (see showSheet()) on, its area and picture changing together at every frame.
    BookScene3D {
        id: scene
        objectName: "readerScene"

        readonly property real reach: {
            var share = reader.pageWidth / Math.max(1, cameraDistance)
            return share < 0.95 ? reader.pageWidth / Math.sqrt(1 - share * share) : reader.width
        }

        readonly property vector3d sheetReach: sheet.geometry.reach
        // The most a point of the sheet is magnified by coming nearer the camera.
        readonly property real nearest: cameraDistance / Math.max(1, cameraDistance - Math.max(0, sheetReach.z))
        readonly property real fromX: Math.max(reader.startX - reach, reader.startX + Math.min(0, sheetReach.x) * nearest)
        readonly property real toX: Math.min(reader.startX + reach, reader.startX + Math.max(0, sheetReach.y) * nearest)
        readonly property int step: 64
        readonly property int stepsX: Math.max(0, Math.floor((fromX - 2) / step) * step)
        readonly property int stepsWidth: Math.min(reader.width, Math.ceil((toX + 2) / step) * step) - stepsX
        // The software renderer makes its drawing code anew, in the middle of a frame, for each kind
        // of picture it first draws, and a picture whose width is a power of two is a kind of its
        // own: such an area takes one pixel more, so that every area a turn takes is of one kind.
        readonly property bool powerOfTwoWide: stepsWidth > 1 && (stepsWidth & (stepsWidth - 1)) === 0
        readonly property bool widenedLeft: powerOfTwoWide && stepsX + stepsWidth >= reader.width && stepsX > 0
        readonly property real columnsX: widenedLeft ? stepsX - 1 : stepsX
        readonly property real columnsWidth: powerOfTwoWide && (widenedLeft || stepsX + stepsWidth < reader.width)
                                             ? stepsWidth + 1 : stepsWidth
        frameX: x
        frameWidth: reader.width
        z: 2
        visible: reader.visible && reader.sheetVisible
        // Drawn on the window while it rehearses, at an opacity that moves no pixel by more than a level.
        opacity: reader.sheetShown ? 1 : (reader.rehearsalFrames > 0 ? 0.002 : 0)
        startX: reader.startX
        startY: reader.startY
        pageHeight: reader.pageHeight

        onDrawn: reader.sceneDrawn(serial)

        PageEntity {
            id: sheet
            objectName: "sheet"
            enabled: reader.sheetVisible
            position: Qt.vector3d(reader.startX, reader.startY, 0.01)
            geometry.objectName: "sheetGeometry"
            material.positionU: 0.5
            material.backPositionU: 1.5
            material.lightDirection: scene.lightDirection
        }
    }
    // A hidden scene keeps its place and size. Resized while hidden, it would lose its node in the
    // window's scene graph, and the 3-D scene would be built again from nothing, without its entities.
    Binding { target: scene; property: "x"; value: scene.columnsX; when: scene.visible; restoreMode: Binding.RestoreNone }
    Binding { target: scene; property: "width"; value: scene.columnsWidth; when: scene.visible; restoreMode: Binding.RestoreNone }
    Binding { target: scene; property: "height"; value: reader.height; when: scene.visible; restoreMode: Binding.RestoreNone }
    Connections {
        target: sheet.geometry
        function onPageFliped(flipIsSuccess) { reader.endAnimation(flipIsSuccess) }
    }

    // Layer buttons on the pages, and presses held 50 ms that turn a page by hand.
    MouseArea {
        id: reader_mouse
        objectName: "readerMouseArea"

        property int pressedId: -1
        property rect buttonRect

        function canvasPoint(x, y) {
            return mapToItem(paint_canvas, x, y)
        }
        function inside(p) {
            return p.x >= buttonRect.x && p.x < buttonRect.x + buttonRect.width
                    && p.y >= buttonRect.y && p.y < buttonRect.y + buttonRect.height
        }
        function worldPoint(x, y) {
            var world = reader.convertToWorldCoordinate(Qt.point(x, y))
            return Qt.vector2d(world.x, world.y)
        }

        anchors.fill: parent
        z: 2

        onPressed: {
            if (left_menu.isShow)
                left_menu.isShow = false
            var p = canvasPoint(mouse.x, mouse.y)
            pressedId = paint_canvas.getPressedPlayButtonId(p.x, p.y)
            if (pressedId === -1)
                pressedId = paint_canvas.getPressedAnimationId(p.x, p.y)
            if (pressedId === -1) {
                hold_timer.start()
                return
            }
            buttonRect = paint_canvas.getPlayButtonRect(pressedId)
            paint_canvas.pressPlayButton(pressedId, true)
            click_timer.start()
            soundPlayer.stop()
        }
        onPositionChanged: {
            if (sheet.geometry.pageState !== PageGeometry.Idle) {
                var world = worldPoint(mouse.x, mouse.y)
                sheet.geometry.mouseDragged(world)
            } else if (pressedId !== -1) {
                paint_canvas.pressPlayButton(pressedId, inside(canvasPoint(mouse.x, mouse.y)))
            }
        }
        onReleased: {
            hold_timer.stop()
            if (pressedId !== -1) {
                var id = pressedId
                pressedId = -1
                paint_canvas.pressPlayButton(id, false)
                paint_canvas.pressAnimation(id, false, click_timer.running)
                click_timer.stop()
                if (inside(canvasPoint(mouse.x, mouse.y)))
                    paint_canvas.pressLayerButton(id)
                return
            }
            sheet.geometry.mouseReleased()
        }
        onCanceled: {
            hold_timer.stop()
            click_timer.stop()
            if (pressedId !== -1) {
                paint_canvas.pressPlayButton(pressedId, false)
                paint_canvas.pressAnimation(pressedId, false, false)
                pressedId = -1
            }
            // A sheet in the hand falls where it lies rather than staying lifted.
            sheet.geometry.mouseReleased()
        }

        Timer {
            id: click_timer
            interval: 200
            onTriggered: {
                if (reader_mouse.pressedId !== -1)
                    paint_canvas.pressAnimation(reader_mouse.pressedId, true, false)
            }
        }
        Timer {
            id: hold_timer
            interval: 50
            onTriggered: {
                if (reader_mouse.pressed)
                    reader.startManualAnimation(Qt.point(reader_mouse.mouseX, reader_mouse.mouseY))
            }
        }
    }

    TopMenu {
        id: top_menu
        objectName: "readerTopMenu"
        z: 3
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: getScaledValue(10)
        onMinimized: {
            soundPlayer.stop()
            QQW.Window.window.showMinimized()
        }
        onExitAction: reader.exit(false)
    }

    UIButton {
        id: editor_button
        objectName: "readerEditorButton"
        z: 3
        scale_factor: getScaledValue(80) / 64
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: getScaledValue(20)
        enabled: !reader.onlyReadMode
        button_body.icon.source: "qrc:/files/editor_btn.svg"
        onClicked: reader.close()
    }

    Row {
        id: navigation
        objectName: "readerNavigation"
        z: 3
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: getScaledValue(15)
        spacing: getScaledValue(30)
        enabled: !reader.isLock

        UIButtonText {
            objectName: "readerNaviSound"
            scale_factor: getScaledValue(64) / 64
            visible: enabled
            enabled: reader.hasSound && !reader.isEndPage && !reader.isLock
            button_text.text: "Озвучка"
            button_body.icon.source: "qrc:/files/btn_sound.svg"
            onClicked: {
                if (soundPlayer.playbackState === Audio.PlayingState)
                    soundPlayer.pause()
                else
                    soundPlayer.play()
            }
        }
        UIButtonText {
            objectName: "readerNaviHome"
            scale_factor: getScaledValue(64) / 64
            enabled: !reader.isFirstPage
            opacity: enabled && navigation.enabled ? 1 : 0.5
            button_text.text: "Главная"
            button_body.icon.source: "qrc:/files/navi_home.svg"
            onClicked: Qt.callLater(reader.startAutoAnimation, 0)
        }
        UIButtonText {
            objectName: "readerNaviBack"
            scale_factor: getScaledValue(64) / 64
            enabled: !reader.isFirstPage
            opacity: enabled && navigation.enabled ? 1 : 0.5
            button_text.text: "Назад"
            button_body.icon.source: "qrc:/files/navi_back.svg"
            onClicked: Qt.callLater(reader.startAutoAnimation, reader.currentPage - 1)
        }
        UIButtonText {
            objectName: "readerNaviForward"
            scale_factor: getScaledValue(64) / 64
            enabled: !reader.isEndPage
            opacity: enabled && navigation.enabled ? 1 : 0.5
            button_text.text: "Вперед"
            button_body.icon.source: "qrc:/files/navi_forward.svg"
            onClicked: Qt.callLater(reader.startAutoAnimation, reader.currentPage + 1)
        }
    }

    UIButton {
        objectName: "readerExitButton"
        z: 3
        scale_factor: getScaledValue(100) / 64
        anchors.top: parent.top
        anchors.topMargin: getScaledValue(48)
        anchors.right: parent.right
        anchors.rightMargin: getScaledValue(54)
        visible: pathSingleton.exitBtnEnabled
        button_body.icon.source: "qrc:/files/eternal_close_btn.svg"
        onClicked: reader.exit(reader.onlyReadMode)
    }

    DialogWindow {
        id: exit_dialog
        objectName: "readerExitDialog"
        parent: Overlay.overlay
        onAccepted: reader.exit(true)
    }

    // Loads its source only when played: a turn hands it the next spread's narration without
    // building or stopping a media pipeline on the GUI thread.
    Audio {
        id: soundPlayer
        objectName: "readerNarration"
        autoLoad: false
        volume: 1
    }
    // Decoded copies of "qrc:/files/sound/Flipping_sound_1.mp3" to "_4.mp3", in the same order.
    FlipSound {
        id: flip_sound_1
        objectName: "readerFlipSound1"
        source: "qrc:/files/sound/Flipping_sound_1.wav"
    }
    FlipSound {
        id: flip_sound_2
        objectName: "readerFlipSound2"
        source: "qrc:/files/sound/Flipping_sound_2.wav"
    }
    FlipSound {
        id: flip_sound_3
        objectName: "readerFlipSound3"
        source: "qrc:/files/sound/Flipping_sound_3.wav"
    }
    FlipSound {
        id: flip_sound_4
        objectName: "readerFlipSound4"
        source: "qrc:/files/sound/Flipping_sound_4.wav"
    }

    Timer {
        id: popup_close_timer
        interval: 5
        onTriggered: main_window.loading_popup.close()
    }
    Timer {
        id: unlock_timer
        interval: 100
        onTriggered: {
            reader.sheetVisible = false
            reader.sheetShown = false
            reader.isLock = false
        }
    }
    Timer {
        id: quit_timer
        interval: 1000
        onTriggered: Qt.quit()
    }
}
