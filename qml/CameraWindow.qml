import QtQuick 2.12
import QtQuick.Controls 2.12
import QtMultimedia 5.15

// The camera window: a live picture of the web camera whose snapshot becomes a picture layer.
ResizableWindow {
    id: camera_window

    property var cameraList: camMonitor.availableCameras
    property bool isCameraAvailable: cameraList !== undefined && cameraList.length > 0
    property bool isMirrored: false
    property bool isLocked: false
    property bool isShowControls: true
    // What the viewfinder shows: the camera, or another video source put in its place.
    property var videoSource: camera
    readonly property alias viewfinder: viewfinder
    // The chooser's text: the system's default camera at creation, then the camera in use.
    property string cameraName: ""

    signal takeScreenshot(var result, bool isMirrored)

    minWidth: 360
    minHeight: 255
    x: 200
    y: 200
    width: minWidth + 20
    height: minHeight + 20
    handlesAllowed: !isLocked && isShowControls

    function show() {
        if (visible)
            return
        if (isCameraAvailable)
            camera.start()
        opacity = 1
        camMonitor.start()
        centerInParent()
    }

    function hide() {
        camera.stop()
        opacity = 0
        camMonitor.interrupt()
    }

    // The widest of the known resolutions the camera offers; else the last one it offers.
    function chooseResolution(resolutions) {
        var known = [Qt.size(640, 480), Qt.size(1280, 720), Qt.size(1920, 1080)]
        var best = null
        for (var i = 0; i < resolutions.length; ++i) {
            var r = resolutions[i]
            console.log("i", r.width, r.height)
            for (var k = 0; k < known.length; ++k) {
                if (r.width === known[k].width && r.height === known[k].height
                        && (best === null || r.width > best.width)) {
                    best = r
                    console.log("new best res found")
                }
            }
        }
        if (best === null && resolutions.length > 0) {
            console.log("unable to got known resolution, taking last available")
            best = resolutions[resolutions.length - 1]
        }
        if (best !== null)
            console.log("best resolution found", best.width, best.height)
        return best
    }

    function applyBestResolution() {
        var best = chooseResolution(camera.supportedViewfinderResolutions())
        if (best === null)
            return
        camera.viewfinder.resolution = Qt.size(best.width, best.height)
        var ranges = camera.supportedViewfinderFrameRateRanges(Qt.size(best.width, best.height))
        var rate = 0
        for (var i = 0; i < ranges.length; ++i)
            rate = Math.max(rate, ranges[i].maximumFrameRate)
        if (rate > 0) {
            camera.viewfinder.minimumFrameRate = rate
            camera.viewfinder.maximumFrameRate = rate
        }
        console.log("default fps", camera.viewfinder.maximumFrameRate)
    }

    function showControls() {
        isShowControls = true
        controls_timer.restart()
    }

    onCameraListChanged: {
        var inUse = false
        for (var i = 0; i < cameraList.length; ++i)
            if (cameraList[i].deviceId === camera.deviceId)
                inUse = true
        if (!inUse && cameraList.length > 0) {
            console.log("connect to other cam")
            camera.deviceId = cameraList[0].deviceId
            cameraName = cameraList[0].displayName
        } else if (cameraList.length === 0) {
            cameraName = ""
        }
    }
    Component.onCompleted: cameraName = QtMultimedia.defaultCamera ? QtMultimedia.defaultCamera.displayName : ""
    onIsCameraAvailableChanged: {
        if (isCameraAvailable && visible)
            camera.start()
    }

    Camera {
        id: camera
        cameraState: Camera.UnloadedState
        captureMode: Camera.CaptureStillImage
        onCameraStatusChanged: {
            if (cameraStatus === Camera.LoadedStatus)
                camera_window.applyBestResolution()
        }
        onError: {
            console.log(errorCode, errorString)
            if (errorCode === Camera.CameraError)
                notification.show("Веб-камера используется в другом приложении")
        }
    }

    Timer {
        id: controls_timer
        interval: 5000
        running: true
        onTriggered: camera_window.isShowControls = false
    }
    onHandlePressed: controls_timer.stop()
    onHandleReleased: showControls()

    // Moves the window and wakes the controls; lies under every control.
    MouseArea {
        id: window_area
        anchors.fill: parent
        hoverEnabled: camera_window.visible
        drag.target: camera_window.isLocked || camera_window.isMaximized ? null : camera_window
        drag.minimumX: camera_window.availableArea.x
        drag.minimumY: camera_window.availableArea.y
        drag.maximumX: camera_window.availableArea.x + camera_window.availableArea.width - camera_window.width
        drag.maximumY: camera_window.availableArea.y + camera_window.availableArea.height - camera_window.height
        onPositionChanged: camera_window.showControls()
        onPressed: camera_window.showControls()
    }

    Item {
        id: view_clip
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        VideoOutput {
            id: viewfinder
            objectName: "viewfinder"
            anchors.fill: parent
            source: camera_window.videoSource
            fillMode: VideoOutput.PreserveAspectCrop
            orientation: 0
            transform: Scale {
                origin.x: viewfinder.width / 2
                xScale: camera_window.isMirrored ? -1 : 1
            }
        }
    }

    Text {
        objectName: "noCameraText"
        visible: !camera_window.isCameraAvailable
        text: "Пожалуйста, подключите веб-камеру"
        font.family: "Calibri"
        font.pointSize: getScaledValue(16)
        color: "#737373"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round(parent.height / 2 - parent.height / 4 - height / 2)
    }

    IconButton {
        objectName: "reloadButton"
        visible: !camera_window.isCameraAvailable
        anchors.centerIn: parent
        size: getScaledValue(45)
        icon: "qrc:/files/browser/btn_reload.svg"
        onClicked: camera.start()
    }

    // Upper right: maximize and close.
    Row {
        id: top_row
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: getScaledValue(8)
        spacing: getScaledValue(8)
        enabled: !camera_window.isLocked && camera_window.isShowControls
        opacity: enabled ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        IconButton {
            objectName: "maximizeButton"
            size: getScaledValue(48)
            checkable: true
            checked: camera_window.isMaximized
            icon: checked ? "qrc:/files/browser/btn_window_size_max_restore.svg" : "qrc:/files/browser/btn_window_size_max.svg"
            onClicked: camera_window.setMaximized(!camera_window.isMaximized)
        }
        IconButton {
            objectName: "closeButton"
            size: getScaledValue(40)
            anchors.verticalCenter: parent.verticalCenter
            icon: "qrc:/files/top_menu/close_app_btn.svg"
            onClicked: camera_window.hide()
        }
    }

    // Lower left: camera chooser, rotate, mirror and snapshot.
    Row {
        id: bottom_row
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: getScaledValue(10)
        anchors.bottomMargin: getScaledValue(8)
        spacing: getScaledValue(8)
        enabled: !camera_window.isLocked && camera_window.isShowControls
        opacity: enabled ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ComboBox {
            id: chooser
            objectName: "cameraChooser"
            width: getScaledValue(120)
            height: getScaledValue(40)
            anchors.verticalCenter: parent.verticalCenter
            model: camera_window.cameraList
            textRole: "displayName"
            displayText: camera_window.cameraName
            onActivated: {
                camera.deviceId = camera_window.cameraList[index].deviceId
                camera_window.cameraName = camera_window.cameraList[index].displayName
            }
        }
        IconButton {
            objectName: "rotateButton"
            size: getScaledValue(40)
            enabled: camera_window.isCameraAvailable
            icon: "qrc:/files/right_menu/btn_camera_rotate.svg"
            onClicked: viewfinder.orientation = (viewfinder.orientation + 90) % 360
        }
        IconButton {
            objectName: "mirrorButton"
            size: getScaledValue(40)
            enabled: camera_window.isCameraAvailable
            icon: "qrc:/files/right_menu/btn_camera_mirror.svg"
            onClicked: camera_window.isMirrored = !camera_window.isMirrored
        }
        IconButton {
            objectName: "snapshotButton"
            size: getScaledValue(40)
            enabled: camera_window.isCameraAvailable
            icon: "qrc:/files/browser/btn_webbrowser_save_picture.svg"
            onClicked: {
                var mirrored = camera_window.isMirrored
                viewfinder.grabToImage(function(result) {
                    camera_window.takeScreenshot(result, mirrored)
                    camera_window.hide()
                })
            }
        }
    }

    // Lower right: the lock, outside the maximized state.
    IconButton {
        objectName: "lockButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: getScaledValue(10)
        anchors.bottomMargin: getScaledValue(12)
        size: getScaledValue(32)
        checkable: true
        checked: camera_window.isLocked
        visible: !camera_window.isMaximized
        opacity: camera_window.isShowControls ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        icon: checked ? "qrc:/files/right_menu/btn_lock_menu_on.svg" : "qrc:/files/right_menu/btn_lock_menu_off.svg"
        onClicked: camera_window.isLocked = !camera_window.isLocked
    }
}
