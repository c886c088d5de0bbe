import QtQuick 2.12
import PaintCanvas 1.0

// The background window over the real canvas; the book model is a stand-in that records the
// underlay URLs it is given.
Item {
    id: screen

    property real global_scale: 1
    function getScaledValue(v) { return Math.round(v * global_scale) }

    width: 1200
    height: 860

    QtObject {
        id: bookModel
        objectName: "bookModel"
        property var underlays: []
        function setBackgroundUrl(url) {
            var list = underlays.slice()
            list.push(String(url))
            underlays = list
        }
    }

    Item {
        id: left_menu
        property QtObject slideModel: bookModel
    }

    PaintCanvas {
        id: paint_canvas
        objectName: "canvas"
        width: 1148
        height: 811
    }

    BackgroundSelector {
        id: background_selector
        objectName: "selector"
    }
}
