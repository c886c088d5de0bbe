import QtQuick 2.15
import QtMultimedia 5.15
import svfltr.uri 1.0

// Grabs the still of a copied video: plays it muted and hidden, pauses at a third of its length and
// hands the frame there to the canvas. One still per start(); a clip that cannot be played, or gives
// no frame in time, ends the insertion through the canvas instead of leaving it waiting.
Item {
    id: previewPlayer
    width: 0
    height: 0
    opacity: 0

    // How long a clip may take to give its still.
    property int frameTimeLimit: 15000
    // True from start() until the still or the failure has been handed on.
    property bool grabbing: false
    property bool seekStarted: false

    function start(source) {
        grabbing = true
        seekStarted = false
        frameFilter.stop()
        player.source = source
        player.play()
        frameTimer.restart()
    }

    function reset() {
        frameTimer.stop()
        frameFilter.stop()
        grabbing = false
        seekStarted = false
        player.source = ""
    }

    function fail() {
        if (!grabbing)
            return
        var source = player.source
        reset()
        paint_canvas.videoThumbnailFailed(source)
    }

    MediaPlayer {
        id: player
        muted: true
        autoPlay: false

        onStatusChanged: {
            if (!previewPlayer.grabbing || duration === 0 || previewPlayer.seekStarted)
                return
            previewPlayer.seekStarted = true
            // Armed before the seek: a paused clip may give its one frame before the position moves.
            frameFilter.start(Math.floor(duration / 3))
            pause()
            seek(Math.floor(duration / 3))
        }
        onError: {
            if (error === MediaPlayer.NoError)
                return
            console.log("[ThumbnailPlayer error " + error + " errorString " + errorString)
            videoOutput.emitError()
            previewPlayer.fail()
        }
    }

    VideoOutput {
        id: videoOutput
        anchors.fill: parent
        source: player
        filters: [frameFilter]

        signal emitError()
    }

    ScreenshotVideoFilter {
        id: frameFilter
        onFinished: {
            if (!previewPlayer.grabbing)
                return
            var source = player.source
            previewPlayer.reset()
            paint_canvas.addVideoLayer(result, source)
        }
    }

    Timer {
        id: frameTimer
        interval: previewPlayer.frameTimeLimit
        repeat: false
        onTriggered: previewPlayer.fail()
    }
}
