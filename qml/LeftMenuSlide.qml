import QtQuick 2.12
import QtQuick.Controls 2.12
import LocalUrl 1.0
import "PictureSource.js" as PictureSource

// One spread tile of the page strip: the underlay, the spread's preview over it, the label, the
// tile menu and the hold that picks the tile up for reordering.
Item {
    id: tile

    property bool isSelected: false
    property bool isLast: false
    property bool hasSound: false
    property bool hasBackground: false
    property int slideId: 0
    property int itemsIndex: 0
    property bool leftMenuShow: false
    property url backgroundUrl
    property int galleryBackgroundId: -1
    property bool readerModeOn: false
    property bool isHolded: false
    // The pointer's y in the window while the tile is held.
    property real mouseY: 0
    property alias dropZone: drop_zone
    property alias slidePreview: preview

    // The canvas picture is kept once the spread has been on the canvas; the covers tile shows it
    // from its creation on.
    property bool showsCanvas: slideId === 1 || isSelected || wasSelected
    property bool wasSelected: false
    readonly property real pictureHeight: width * 9 / 16

    signal clicked()
    signal remove()
    signal removeBackground()
    signal removeSound()
    signal duplicate()
    // The tile was picked up (held 300 ms) or put down.
    signal pickedUp()
    signal putDown()

    function openMenu() {
        tile_menu.popup(menu_toggle, 0, menu_toggle.height)
    }

    // Draws the live canvas again.
    function refreshPreview() {
        if (canvas_picture.sourceItem)
            canvas_picture.scheduleUpdate()
    }

    // Grabs the preview into "slide_preview_<id>.png" of the previews folder; `done` runs once the
    // picture is written (or at once when the tile cannot be grabbed).
    function savePreview(done) {
        var id = slideId
        var file = LocalUrl.toPath(pathSingleton.getTmpPreviewDirUrl()) + "/slide_preview_" + id + ".png"
        var started = preview.width > 0 && preview.height > 0 && preview.grabToImage(function (result) {
            result.saveToFile(file)
            if (done)
                done()
        })
        if (!started && done)
            done()
    }

    height: pictureHeight * 1.2
    z: isHolded ? 10 : 0

    onIsSelectedChanged: {
        if (isSelected)
            wasSelected = true
        else
            tile_menu.close()
    }
    onLeftMenuShowChanged: tile_menu.close()

    Component.onCompleted: {
        var saved = LocalUrl.fromPath(LocalUrl.toPath(pathSingleton.getTmpPreviewDirUrl()) +
                                      "/slide_preview_" + slideId + ".png")
        if (slideId !== 1 && left_menu.slideModel.fileExists(saved))
            saved_picture.source = PictureSource.of(saved)
    }

    Rectangle {
        id: frame
        objectName: "tileFrame"
        width: parent.width
        height: tile.pictureHeight
        color: "white"
        border.width: tile.isHolded ? getScaledValue(5) : (tile.isSelected ? 2 : 1)
        border.color: tile.isSelected ? "#106b9c" : "#999999"

        // The book's underlay; not from the picture cache, which would keep the last book's under the
        // same file name.
        Image {
            objectName: "tileUnderlay"
            anchors.fill: parent
            anchors.margins: 2
            source: PictureSource.of(tile.backgroundUrl)
            sourceSize: Qt.size(width, height)
            fillMode: Image.Stretch
            asynchronous: true
            cache: false
        }

        Item {
            id: preview
            objectName: "slidePreview"
            anchors.centerIn: parent
            width: parent.width * 0.5976
            height: parent.height * 0.75

            Image {
                id: saved_picture
                objectName: "savedPreview"
                anchors.fill: parent
                visible: !tile.showsCanvas
                sourceSize: Qt.size(width, height)
                mipmap: true
                cache: false
            }
            ShaderEffectSource {
                id: canvas_picture
                anchors.fill: parent
                visible: tile.showsCanvas
                sourceItem: tile.showsCanvas ? paint_canvas : null
                live: tile.isSelected && tile.leftMenuShow
                mipmap: true
            }
        }

        Item {
            id: drop_zone
            objectName: "dropZone"
            anchors.fill: parent
            anchors.margins: getScaledValue(20)
            visible: tile.slideId !== 1
        }
    }

    Text {
        objectName: "tileLabel"
        anchors.top: frame.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: 10
        text: tile.itemsIndex === 0 ? "Обложки" : "Стр." + (2 * tile.itemsIndex) + "-" + (2 * tile.itemsIndex + 1)
    }

    MouseArea {
        id: tile_area
        anchors.fill: frame
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 300
        onPressAndHold: {
            if (mouse.button !== Qt.LeftButton || tile.slideId === 1 || tile.readerModeOn)
                return
            tile.mouseY = mapToItem(null, mouse.x, mouse.y).y
            tile.isHolded = true
            tile.pickedUp()
        }
        onPositionChanged: {
            if (tile.isHolded)
                tile.mouseY = mapToItem(null, mouse.x, mouse.y).y
        }
        onReleased: {
            if (tile.isHolded) {
                tile.isHolded = false
                tile.putDown()
            }
        }
        onCanceled: {
            if (tile.isHolded) {
                tile.isHolded = false
                tile.putDown()
            }
        }
        onClicked: {
            if (mouse.button === Qt.RightButton) {
                if (tile.isSelected && !tile.readerModeOn)
                    tile.openMenu()
                return
            }
            tile.clicked()
        }
    }

    Rectangle {
        id: menu_toggle
        objectName: "tileMenuToggle"
        x: 4
        y: 4
        width: getScaledValue(24)
        height: width
        radius: 3
        color: "#106b9c"
        visible: tile.isSelected && !tile.readerModeOn
        Column {
            anchors.centerIn: parent
            spacing: 3
            Repeater {
                model: 3
                Rectangle { width: menu_toggle.width * 0.6; height: 2; color: "white" }
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.openMenu()
        }
    }

    Menu {
        id: tile_menu
        objectName: "tileMenu"
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

        MenuItem {
            objectName: "menuDuplicate"
            text: "Дублировать"
            onTriggered: tile.duplicate()
        }
        MenuItem {
            objectName: "menuRemoveBackground"
            text: "Удалить фон"
            visible: tile.hasBackground
            height: visible ? implicitHeight : 0
            onTriggered: tile.removeBackground()
        }
        MenuItem {
            objectName: "menuRemove"
            text: "Удалить"
            visible: !tile.isLast
            height: visible ? implicitHeight : 0
            onTriggered: tile.remove()
        }
        MenuItem {
            objectName: "menuRemoveSound"
            text: "Удалить озвучку"
            visible: tile.hasSound
            height: visible ? implicitHeight : 0
            onTriggered: tile.removeSound()
        }
    }
}
