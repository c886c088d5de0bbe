import QtQuick 2.12
import QtQuick.Layouts 1.3

// The two clipboard buttons; both stay clickable whichever look they show.
RowLayout {
    id: root

    property var canvas

    spacing: getScaledValue(30)

    UIButtonText {
        objectName: "copyButton"
        scale_factor: getScaledValue(40) / 64
        button_text.text: "Копировать"
        button_body.icon.source: root.canvas.selectedLayersSize > 0
                                 ? "qrc:/files/layer_copy_paste/btn_copy_layer_active.svg"
                                 : "qrc:/files/layer_copy_paste/btn_copy_layer_passive.svg"
        onClicked: root.canvas.copyLayers()
    }
    UIButtonText {
        objectName: "pasteButton"
        scale_factor: getScaledValue(40) / 64
        button_text.text: "Вставить"
        button_body.icon.source: root.canvas.layersCopied !== 0
                                 ? "qrc:/files/layer_copy_paste/btn_paste_layer_active.svg"
                                 : "qrc:/files/layer_copy_paste/btn_paste_layer_passive.svg"
        onClicked: root.canvas.pasteLayers()
    }
}
