import QtQuick 2.12
import QtMultimedia 5.15
import "qrc:/"

// The camera window in a stand-in editor screen: the scale function and the toast bar it reaches.
Item {
    id: main_screen
    width: 1280
    height: 720
    property real global_scale: 1
    function getScaledValue(val) { return Math.round(val * global_scale) }

    QtObject {
        id: notification
        property var texts: []
        function show(text) { texts = texts.concat([text]) }
    }

    // A moving picture standing in for a camera: SMPTE colour bars.
    MediaPlayer {
        id: test_video
        objectName: "testVideo"
        autoPlay: false
    }

    CameraWindow {
        id: camera_window
        objectName: "cameraWindow"
    }

    function useTestVideo() {
        // The pipeline's sink is the viewfinder's, so it is parsed only once the viewfinder shows the player.
        camera_window.videoSource = test_video
        test_video.source = "gst-pipeline: videotestsrc pattern=smpte ! qtvideosink"
        test_video.play()
    }
}
