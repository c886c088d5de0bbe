import QtQuick 2.15
import PaintCanvas 1.0
import SlideModel 1.0

// The page area with the canvas and the text generator, as the main window hosts them.
Item {
    id: host
    width: 1280
    height: 720

    // What the page panel's save and open flows last came to.
    property string saveResult: ""
    property string openResult: ""

    // Save as the page panel saves: "kelm.kelm" first, then the archive at the chosen place.
    function save(path) {
        saveResult = ""
        model_slide.saveToFile(function (written) {
            if (written)
                model_slide.packProject("file:///" + path)
            else
                saveResult = "not written"
        })
    }

    function open(path) {
        openResult = ""
        model_slide.unpackProject("file:///" + path)
    }

    Connections {
        target: model_slide
        function onProjectSaved() { host.saveResult = "saved" }
        function onProjectSaveErrored() { host.saveResult = "errored" }
        function onProjectOpenErrored() { host.openResult = "errored" }
        function onProjectOpened(url) {
            model_slide.recalcCoords(Qt.size(paint_canvas.width, paint_canvas.height))
        }
        function onProjectOpeningFinished() { host.openResult = "opened" }
    }

    SlideModel {
        id: model_slide
        objectName: "bookModel"
    }

    PaintCanvas {
        id: paint_canvas
        objectName: "canvas"
        anchors.fill: parent
    }

    TextImageGenerator {
        id: textImageGenerator
        objectName: "generator"
        slideModel: model_slide
        canvas: paint_canvas
    }
}
