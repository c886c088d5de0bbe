import QtQuick 2.12
import PaintCanvas 1.0

// The image editor wired to the real canvas as the main window wires it.
Item {
    id: screen

    property real global_scale: 1
    function getScaledValue(v) { return Math.round(v * global_scale) }

    width: 1200
    height: 860

    PaintCanvas {
        id: paint_canvas
        objectName: "canvas"
        width: 1148
        height: 811
    }

    ImageEditor {
        id: image_editor
        objectName: "editor"
        onOpacityChanged: {
            if (opacity === 0)
                paint_canvas.replaceEditedLayer(bake())
        }
    }

    function openEditor() {
        image_editor.sourceImage = paint_canvas.editSelectedLayer()
        image_editor.opacity = 1
    }
}
