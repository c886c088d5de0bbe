import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3

// "Фон": the background of the spread on the canvas and the book's underlay, each from four
// pictures or twelve colours, and the memorized background that new inner spreads get.
Image {
    id: selectorWindow

    property bool isFirstPage: false
    property bool isLock: true
    property real memorizedBackgroundId: -1
    property bool isMemorizedCustomBackground: paint_canvas.isMemorizedCustomBackground
    // Where the window may lie, in its parent's coordinates: all of the parent unless the main
    // window keeps a part for a panel that lies above it.
    property rect availableArea: parent ? Qt.rect(0, 0, parent.width, parent.height) : Qt.rect(0, 0, 0, 0)

    function show(btnRect) {
        opacity = 1
        x = Math.floor(availableArea.x + (availableArea.width - width) / 2)
        y = Math.floor(availableArea.y + (availableArea.height - height) / 2)
    }

    // Back inside the available area when that shrinks under the window (a panel comes in).
    onAvailableAreaChanged: {
        if (!visible)
            return
        var a = availableArea
        x = Math.max(a.x, Math.min(x, a.x + a.width - width))
        y = Math.max(a.y, Math.min(y, a.y + a.height - height))
    }

    function updatePreviewBackgroundSelector(galleryIndex) {
        isLock = true
        pageRow.reset()
        pageRow.set(galleryIndex)
        isLock = false
    }

    function updatePreviewCoverSelector(galleryIndex) {
        isLock = true
        coverRow.reset()
        coverRow.set(galleryIndex)
        isLock = false
    }

    function setDefaultBackgroundPage() {
        isLock = true
        pageRow.reset()
        isLock = false
        pageRow.setDefault()
    }

    function setDefaultCover() {
        isLock = true
        coverRow.reset()
        isLock = false
        coverRow.setDefault()
    }

    function setMemorizedBackgroundPage() {
        if (memorizedBackgroundId !== -1)
            pageRow.setMemorizedBackground(memorizedBackgroundId)
        else if (isMemorizedCustomBackground)
            paint_canvas.installMemorizedCustomBackground()
    }

    function resetMemorizedBackground() {
        memorizedBackgroundId = -1
        paint_canvas.resetMemorizedCustomBackground()
    }

    function setBackground(type, index) {
        if (isLock)
            return
        if (type === "page")
            paint_canvas.setBackground("", index)
        else if (type === "back")
            left_menu.slideModel.setBackgroundUrl(pathSingleton.getBackgroundUrl(index))
    }

    function hide() {
        opacity = 0
        paint_canvas.forceActiveFocus()
    }

    onIsMemorizedCustomBackgroundChanged: {
        if (isMemorizedCustomBackground)
            memorizedBackgroundId = -1
    }

    source: "qrc:/files/right_menu/backgrounds_bg.svg"
    width: getScaledValue(700)
    height: getScaledValue(450)
    sourceSize: Qt.size(width, height)
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    // The upper half moves the window within its parent.
    MouseArea {
        width: parent.width
        height: parent.height / 2
        drag.target: selectorWindow
        drag.minimumX: availableArea.x
        drag.minimumY: availableArea.y
        drag.maximumX: availableArea.x + availableArea.width - selectorWindow.width
        drag.maximumY: availableArea.y + availableArea.height - selectorWindow.height
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: getScaledValue(10)
        width: parent.width / 3
        horizontalAlignment: Text.AlignHCenter
        text: "Фон"
        font.family: "Calibri"
        font.pointSize: getScaledValue(24)
        color: "#a3a3a2"
    }

    Rectangle {
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: getScaledValue(10)
        height: getScaledValue(40)
        width: height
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

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: getScaledValue(60)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: getScaledValue(10)

        Text {
            text: isFirstPage ? "Обложка:" : "Страница:"
            font.family: "Calibri"
            font.pointSize: getScaledValue(18)
            color: "#a3a3a2"
        }
        BackgroundRow {
            id: pageRow
            objectName: "pageRow"
            name: "page"
            previewPath: "qrc:/files/backgrounds/cover"
            firstImageIndex: isFirstPage ? 0 : 4
        }
        Text {
            text: "Подложка:"
            font.family: "Calibri"
            font.pointSize: getScaledValue(18)
            color: "#a3a3a2"
        }
        BackgroundRow {
            id: coverRow
            objectName: "coverRow"
            name: "back"
            previewPath: "qrc:/files/backgrounds/back"
            firstImageIndex: 0
        }
    }
}
