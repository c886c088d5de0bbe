import QtQuick 2.15
import QtMultimedia 5.15
import LocalUrl 1.0

// Full-window player of a video layer's file. Needs `getScaledValue` from the main window; `videoLink`
// is a plain path, made a URL by the `LocalUrl` helper.
Rectangle {
    id: player
    objectName: "videoPlayer"

    property int position: 0
    property alias playing: playButton.checked
    property string videoLink: ""
    readonly property int seeking: video.position
    readonly property alias loop: video.loops
    readonly property bool busy: video.status === MediaPlayer.Stalled || video.status === MediaPlayer.Buffering
                                 || video.status === MediaPlayer.Loading || video.status === MediaPlayer.UnknownStatus
                                 || buffering || video.error !== MediaPlayer.NoError
    property int layerId: -1
    property bool buffering: false

    function open(videoLayerId) {
        videoLink = ""
        layerId = videoLayerId
    }

    function close() {
        playing = false
        opacity = 0
    }

    function play(link) {
        videoLink = link
        if (link !== "")
            playButton.toggle()
    }

    function showControls() {
        controls.opacity = 1
        hideTimer.restart()
    }

    anchors.fill: parent
    color: "#000000"
    opacity: 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200 }
    }

    onPositionChanged: video.seek(position)

    // Swallows every click that would reach the page below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    Video {
        id: video
        objectName: "video"
        anchors.fill: parent
        source: player.videoLink !== "" ? LocalUrl.fromPath(player.videoLink) : ""
        volume: 0.7
        muted: !player.visible
        notifyInterval: 200
        onStopped: playButton.checked = false
        onPositionChanged: {
            if (!timeline.seeking)
                timeline.seek(position)
        }
    }

    // Buffering is assumed while playing and the position stood still since the last update.
    Timer {
        property int lastPosition: -1
        interval: 200
        repeat: true
        running: player.visible
        onTriggered: {
            player.buffering = player.playing && video.position === lastPosition
            lastPosition = video.position
        }
    }

    VideoLoaderScreen {
        objectName: "videoLoader"
        color: "#00FFFFFF"
        isWork: player.busy
    }

    Rectangle {
        id: controls
        objectName: "videoControls"
        anchors.fill: parent
        color: "#80000000"
        opacity: 0

        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }

        Timer {
            id: hideTimer
            interval: 3000
            onTriggered: controls.opacity = 0
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: controls.opacity > 0 ? Qt.ArrowCursor : Qt.BlankCursor
            onPositionChanged: player.showControls()
            onClicked: {
                if (hideTimer.running)
                    playButton.toggle()
                else
                    player.showControls()
            }
        }

        ToolButtonMenu {
            id: playButton
            objectName: "videoPlayButton"
            anchors.centerIn: parent
            width: getScaledValue(112)
            height: width
            checkable: player.videoLink !== ""
            icon.source: checked ? "qrc:/files/btn_pause.svg" : "qrc:/files/btn_play.svg"
            icon.width: width
            icon.height: height
            onCheckedChanged: {
                if (checked)
                    video.play()
                else
                    video.pause()
                player.showControls()
            }
        }

        PlayerSlider {
            id: timeline
            objectName: "videoTimeline"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: getScaledValue(120)
            width: parent.width - getScaledValue(80)
            duration: video.duration
            onMouseMoved: player.showControls()
            onReleased: {
                // The same position seeks again: the video has moved on since it was set.
                if (player.position === timeline.position)
                    player.positionChanged()
                else
                    player.position = timeline.position
            }
        }

        ToolButtonMenu {
            id: loopButton
            objectName: "videoLoopButton"
            anchors.left: timeline.left
            anchors.top: timeline.bottom
            anchors.topMargin: getScaledValue(30)
            checkable: true
            icon.source: "qrc:/files/btn_loop.svg"
            icon.width: getScaledValue(64)
            icon.height: getScaledValue(64)
            icon.color: checked ? "#1F75DE" : "transparent"
            onCheckedChanged: video.loops = checked ? MediaPlayer.Infinite : 1
        }

        PlayerSlider {
            id: volumeSlider
            objectName: "videoVolume"
            anchors.right: timeline.right
            anchors.verticalCenter: loopButton.verticalCenter
            width: getScaledValue(120)
            duration: 10
            Component.onCompleted: seek(7)
            onMouseMoved: {
                video.volume = position / 10
                player.showControls()
            }
        }

        ToolButtonMenu {
            objectName: "videoCloseButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: getScaledValue(10)
            icon.source: "qrc:/files/top_menu/close_app_btn.svg"
            onClicked: player.close()
        }
    }
}
