import QtQuick 2.12

// Rubber band over the canvas: a click sends an empty rectangle at the press point, a drag the
// band, and a press held still sends the small band as a multiple selection.
MouseArea {
    id: root

    property point pressPoint
    property bool isMultiSelect: false
    property bool hold: false
    property alias band: band
    signal endSelection(var multi)

    onPressed: {
        pressPoint = Qt.point(mouse.x, mouse.y)
        band.x = mouse.x
        band.y = mouse.y
        band.width = 0
        band.height = 0
        band.visible = true
        isMultiSelect = false
        hold = true
    }
    onPositionChanged: {
        band.x = Math.min(pressPoint.x, mouse.x)
        band.y = Math.min(pressPoint.y, mouse.y)
        band.width = Math.abs(mouse.x - pressPoint.x)
        band.height = Math.abs(mouse.y - pressPoint.y)
        if (Math.sqrt(band.width * band.width + band.height * band.height) > 10)
            hold = false
    }
    onPressAndHold: {
        if (!hold)
            return
        isMultiSelect = true
        band.visible = false
        endSelection(true)
    }
    onCanceled: band.visible = false
    onReleased: {
        band.visible = false
        endSelection(isMultiSelect)
    }

    Rectangle {
        id: band
        visible: false
        color: "transparent"
        border.width: 2
        border.color: "#3668b1"
    }
}
