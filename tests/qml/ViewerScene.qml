import QtQuick 2.15
import PaintCanvas 1.0
import "qrc:/"

// The main window's part that the viewers reach: the canvas, the scale function, and the canvas
// signals wired to the two overlays as the main window wires them.
Item {
    id: window
    width: 1280
    height: 800

    function getScaledValue(value) {
        return value
    }

    PaintCanvas {
        id: paint_canvas
        objectName: "paintCanvas"
        anchors.fill: parent
        onOpenGallery: gallery_viewer.show(list)
        onOpenVideoPlayer: {
            if (videoPlayer.opacity === 0)
                videoPlayer.opacity = 1
            videoPlayer.open(videoLayerId)
        }
        onSendVideoLink: videoPlayer.play(url)
    }

    GalleryViewer {
        id: gallery_viewer
        z: 2
    }

    VideoPlayer {
        id: videoPlayer
        z: 2
    }
}
