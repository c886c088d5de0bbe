import QtQuick 2.15
import PaintCanvas 1.0
import SlideModel 1.0

// The page area with the canvas and the text generator, as the main window hosts them.
Item {
    width: 1280
    height: 720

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
