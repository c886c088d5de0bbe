import QtQuick 2.15

// The reference of the book standing still in 3-D: the reader's space with the two pages and the
// sheet as 3-D models lying flat, showing `bookCanvas`, the reader's canvas; the camera drifts as in
// the empty scene.
Item {
    id: book
    width: 1920
    height: 1080

    readonly property int startX: 960
    readonly property int startY: 130
    readonly property int pageWidth: Math.floor(Math.round(1920 * 0.5979) / 2)
    readonly property int pageHeight: Math.round(Math.round(1920 * 0.5979) * 0.7064)

    Component.onCompleted: {
        var rightArea = Qt.rect(startX, startY, pageWidth, pageHeight)
        left_page.geometry.init("leftPageGeometry", Qt.rect(startX - pageWidth + 1, startY, pageWidth, pageHeight))
        right_page.geometry.init("rightPageGeometry", rightArea)
        sheet.geometry.init("sheetGeometry", rightArea)
        var pages = [left_page, right_page, sheet]
        for (var i = 0; i < pages.length; ++i) {
            pages[i].geometry.setStartPosition(false)
            pages[i].material.pageImage.canvas = bookCanvas
            pages[i].material.pageImage.scheduleUpdate()
        }
        sheet.material.backImage.canvas = bookCanvas
        sheet.material.backImage.scheduleUpdate()
    }

    BookScene3D {
        id: scene
        anchors.fill: parent
        startX: book.startX
        startY: book.startY
        pageHeight: book.pageHeight

        PageEntity {
            id: left_page
            position: Qt.vector3d(book.startX - book.pageWidth + 1, book.startY, 0)
            material.positionU: 0
            material.lightDirection: scene.lightDirection
        }
        PageEntity {
            id: right_page
            position: Qt.vector3d(book.startX, book.startY, 0)
            material.positionU: 0.5
            material.lightDirection: scene.lightDirection
        }
        PageEntity {
            id: sheet
            position: Qt.vector3d(book.startX, book.startY, 0.01)
            material.positionU: 0.5
            material.backPositionU: 1.5
            material.lightDirection: scene.lightDirection
        }
    }

    NumberAnimation {
        target: scene
        property: "startX"
        from: book.startX
        to: book.startX + 1
        duration: 1000
        loops: Animation.Infinite
        running: true
    }
}
