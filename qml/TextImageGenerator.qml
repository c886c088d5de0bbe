import QtQuick 2.15
import QtQuick.Controls 2.15

// The invisible text area that lays out a text layer's HTML after a book has been opened: for each
// request of the book model it takes the layer's box and scroll offset and hands its document back.
// The rotation is not applied; the layer keeps its own.
Flickable {
    id: text_generator

    // The book model whose requests it answers, and the canvas that shows the result.
    property var slideModel: null
    property var canvas: null

    visible: false
    flickableDirection: Flickable.VerticalFlick

    TextArea.flickable: TextArea {
        id: text_area
        objectName: "textImageGeneratorArea"
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        textMargin: 10
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        color: "black"
        background: null
        selectByMouse: true
        persistentSelection: true
        selectionColor: "#01ffffff"
        selectedTextColor: "#00f1ffff"
    }

    Connections {
        target: text_generator.slideModel
        ignoreUnknownSignals: true

        function onNeedToRegenerateText(text, id, size, rotation, contentY) {
            text_area.text = text
            text_generator.width = size.width
            text_generator.height = size.height
            text_generator.contentY = contentY
            text_generator.slideModel.updateTextLayer(text_area.textDocument, size, id)
            if (text_generator.canvas)
                text_generator.canvas.update()
        }
    }
}
