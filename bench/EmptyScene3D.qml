import QtQuick 2.15

// The reference: the reader's 3-D space at the reader's size with nothing in it, its camera drifting
// by a pixel a second so that every frame renders the scene again.
Item {
    width: 1920
    height: 1080

    BookScene3D {
        id: scene
        anchors.fill: parent
        startX: 960
        startY: 130
        pageHeight: 811
    }

    NumberAnimation {
        target: scene
        property: "startX"
        from: 960
        to: 960 + 1
        duration: 1000
        loops: Animation.Infinite
        running: true
    }
}
