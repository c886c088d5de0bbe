import QtQuick 2.15
import LocalUrl 1.0
import "PictureSource.js" as PictureSource

// Full-window carousel of a gallery layer's pictures (plain paths) with zoom. Plain paths become URLs
// through the `LocalUrl` helper.
Rectangle {
    id: viewer
    objectName: "galleryViewer"

    property real scaleContent: 1.0
    property real minScale: 1.0
    property real maxScale: 3.0
    property var images: []
    property bool autoMoving: false
    property bool controlsShown: true

    function show(fileList) {
        opacity = 0.98
        images = fileList
        fillingModel()
        showControls()
    }

    // The last file goes first, so the item shown (one after the current index) is the first file.
    function fillingModel() {
        imagesModel.clear()
        if (images.length === 0)
            return
        imagesModel.append({ "path": images[images.length - 1] })
        for (var i = 0; i < images.length - 1; ++i)
            imagesModel.append({ "path": images[i] })
    }

    function clearModel() {
        imagesModel.clear()
    }

    function getCorrectIndexByStep(step) {
        var index = carousel.currentIndex + 1 + step
        if (index >= carousel.count)
            index -= carousel.count
        return index
    }

    function autoSwipe(toBack) {
        autoMoving = true
        scaleContent = 1
        if (toBack)
            carousel.decrementCurrentIndex()
        else
            carousel.incrementCurrentIndex()
        autoMoveTimer.restart()
    }

    function close() {
        opacity = 0
        clearModel()
        scaleContent = 1
    }

    function showControls() {
        controlsShown = true
        controlsTimer.restart()
    }

    anchors.fill: parent
    color: "black"
    opacity: 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200 }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    ListModel {
        id: imagesModel
    }

    Timer {
        id: autoMoveTimer
        interval: carousel.highlightMoveDuration
        onTriggered: viewer.autoMoving = false
    }

    PathView {
        id: carousel
        objectName: "galleryCarousel"
        anchors.fill: parent
        model: imagesModel
        snapMode: PathView.SnapOneItem
        highlightRangeMode: PathView.StrictlyEnforceRange
        // A picture alone lies in the middle of a path two views long, so it is the one in view.
        preferredHighlightBegin: count === 1 ? 0.5 : 0
        preferredHighlightEnd: preferredHighlightBegin
        interactive: !viewer.autoMoving && viewer.scaleContent === 1
        clip: true

        path: Path {
            startX: -carousel.width / 2
            startY: carousel.height / 2
            PathLine {
                x: -carousel.width / 2 + carousel.width * Math.max(2, carousel.count)
                y: carousel.height / 2
            }
        }

        delegate: Item {
            id: slide
            objectName: "galleryItem"
            readonly property int itemIndex: index
            readonly property string filePath: path
            readonly property bool shown: index === viewer.getCorrectIndexByStep(0)
            // Only the current item, the one shown and the next one hold a picture.
            readonly property bool allowed: {
                var n = carousel.count
                for (var step = 0; step < 3; ++step) {
                    if ((carousel.currentIndex + step) % n === index)
                        return true
                }
                return false
            }
            readonly property alias picture: picture

            width: carousel.width
            height: carousel.height

            Flickable {
                id: zoomView
                anchors.fill: parent
                boundsBehavior: Flickable.StopAtBounds
                interactive: slide.shown && viewer.scaleContent > 1 && picture.status === Image.Ready
                flickableDirection: Flickable.HorizontalAndVerticalFlick
                readonly property real zoom: slide.shown ? viewer.scaleContent : 1
                property bool pinching: false
                contentWidth: width * zoom
                contentHeight: height * zoom
                onContentWidthChanged: {
                    if (!pinching)
                        contentX = Math.max(0, (contentWidth - width) / 2)
                }
                onContentHeightChanged: {
                    if (!pinching)
                        contentY = Math.max(0, (contentHeight - height) / 2)
                }

                Image {
                    id: picture
                    objectName: "galleryPicture"
                    width: zoomView.width
                    height: zoomView.height
                    asynchronous: true
                    cache: false
                    mipmap: true
                    fillMode: Image.PreserveAspectFit
                    // Twice the view: sharp up to a zoom of 2, a few screens of memory per picture held.
                    sourceSize: Qt.size(zoomView.width * 2, zoomView.height * 2)
                    source: slide.allowed ? PictureSource.of(LocalUrl.fromPath(path)) : ""
                    transform: Scale { xScale: zoomView.zoom; yScale: zoomView.zoom }
                }

                Image {
                    anchors.fill: parent
                    visible: picture.status === Image.Null || picture.status === Image.Error
                    fillMode: Image.Pad
                    source: "qrc:/files/gallery_viewer_no_file.svg"
                }
            }

            // The content point under the pinch centre stays under it.
            PinchArea {
                anchors.fill: parent
                enabled: slide.shown
                onPinchStarted: zoomView.pinching = true
                onPinchUpdated: {
                    var oldWidth = zoomView.contentWidth
                    var oldHeight = zoomView.contentHeight
                    var oldX = zoomView.contentX
                    var oldY = zoomView.contentY
                    viewer.scaleContent = Math.max(viewer.minScale, Math.min(viewer.maxScale, pinch.scale))
                    zoomView.contentX = Math.max(0, oldX + pinch.center.x * zoomView.contentWidth / oldWidth - pinch.center.x)
                    zoomView.contentY = Math.max(0, oldY + pinch.center.y * zoomView.contentHeight / oldHeight - pinch.center.y)
                }
                onPinchFinished: zoomView.pinching = false
            }
        }
    }

    Timer {
        id: controlsTimer
        interval: 5000
        onTriggered: viewer.controlsShown = false
    }

    // Pointer activity brings the controls back; presses go on to the items below.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: viewer.showControls()
        onPressed: {
            viewer.showControls()
            mouse.accepted = false
        }
    }

    // A control over the pictures: a press on it counts as pointer activity too.
    component ControlButton: Image {
        id: control
        signal clicked()
        MouseArea {
            anchors.fill: parent
            onPressed: viewer.showControls()
            onClicked: control.clicked()
        }
    }

    ControlButton {
        id: leftArrow
        objectName: "galleryLeftArrow"
        width: 43
        height: 80
        anchors.verticalCenter: parent.verticalCenter
        x: viewer.controlsShown ? 20 : -width - 20
        source: "qrc:/files/slide_gallery_viewer_btn.svg"
        rotation: 180
        Behavior on x { NumberAnimation { duration: 200 } }
        onClicked: viewer.autoSwipe(true)
    }

    ControlButton {
        id: rightArrow
        objectName: "galleryRightArrow"
        width: 43
        height: 80
        anchors.verticalCenter: parent.verticalCenter
        x: viewer.controlsShown ? viewer.width - width - 20 : viewer.width + 20
        source: "qrc:/files/slide_gallery_viewer_btn.svg"
        Behavior on x { NumberAnimation { duration: 200 } }
        onClicked: viewer.autoSwipe(false)
    }

    Column {
        id: zoomColumn
        spacing: 20
        x: viewer.controlsShown ? viewer.width - width - 10 : viewer.width + 10
        y: viewer.height - height - 10
        Behavior on x { NumberAnimation { duration: 200 } }

        ControlButton {
            objectName: "galleryZoomIn"
            height: 68
            width: 68
            fillMode: Image.PreserveAspectFit
            source: "qrc:/files/gallery_viewer_zoom_plus.svg"
            onClicked: viewer.scaleContent = Math.min(viewer.maxScale, viewer.scaleContent + 0.05)
        }

        ControlButton {
            objectName: "galleryZoomOut"
            height: 68
            width: 68
            fillMode: Image.PreserveAspectFit
            source: "qrc:/files/gallery_viewer_zoom_minus.svg"
            onClicked: viewer.scaleContent = Math.max(viewer.minScale, viewer.scaleContent - 0.05)
        }
    }

    ControlButton {
        objectName: "galleryCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        height: 40
        width: 40
        source: "qrc:/files/top_menu/close_app_btn.svg"
        opacity: viewer.controlsShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        onClicked: viewer.close()
    }
}
