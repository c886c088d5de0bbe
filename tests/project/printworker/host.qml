import QtQuick 2.12

// A small editor screen around the print starter: getScaledValue, the canvas's print signal and
// the page panel's spread count, as the main window provides them.
Rectangle {
    id: main_window
    width: 1000
    height: 700
    color: "#dddddd"

    property real global_scale: 0.5
    function getScaledValue(v) { return Math.round(v * global_scale) }

    QtObject {
        id: paint_canvas
        objectName: "paintCanvas"
        signal startPrintSlides()
    }

    QtObject {
        id: left_menu
        objectName: "leftMenu"
        property int slidesCount: 1
    }

    PrinterWorkerQml {
        id: printerWorkerQml
        objectName: "printerWorker"
        Component.onCompleted: printerWorkerQml.left_menu = left_menu
    }
}
