import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3

// One row of the background window: four pictures above twelve colours. Handlers react to changes
// of `checked`, because a checkable button changes its state on any touch; the window decides
// whether a choice reaches the canvas or the book model.
ColumnLayout {
    id: row

    property string previewPath
    property string name
    property int firstColorIndex: pathSingleton.getFirstColorId()
    property int firstImageIndex: 0
    // Raised while the row changes its own buttons, so those changes run no handler.
    property bool updating: false

    function buttons(repeater) {
        var out = []
        for (var i = 0; i < repeater.count; ++i)
            out.push(repeater.itemAt(i))
        return out
    }

    function clearGroups() {
        var all = buttons(imageButtons).concat(buttons(colorButtons))
        var wasUpdating = updating
        updating = true
        for (var i = 0; i < all.length; ++i) {
            if (all[i])
                all[i].checked = false
        }
        updating = wasUpdating
    }

    function reset() {
        clearGroups()
    }

    function buttonFor(index) {
        if (index < firstColorIndex) {
            var position = index - firstImageIndex
            return position >= 0 && position < imageButtons.count ? imageButtons.itemAt(position) : null
        }
        return index - firstColorIndex < colorButtons.count ? colorButtons.itemAt(index - firstColorIndex) : null
    }

    function set(index) {
        if (index === -1) {
            reset()
            return
        }
        var button = buttonFor(index)
        if (button)
            button.checked = true
    }

    function setMemorizedBackground(index) {
        var button = buttonFor(index)
        if (!button)
            return
        if (button.checked) {
            updating = true
            button.checked = false
            updating = false
        }
        button.checked = true
    }

    function setDefault() {
        if (colorButtons.count > 0)
            colorButtons.itemAt(0).checked = true
    }

    // The state a handler saw, kept while the groups are cleared around it.
    function choose(button, state) {
        clearGroups()
        updating = true
        button.checked = state
        updating = false
    }

    spacing: getScaledValue(10)

    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: getScaledValue(10)

        Repeater {
            id: imageButtons
            model: 4

            AbstractButton {
                id: imageButton
                objectName: row.name + "Image" + index
                checkable: true
                width: getScaledValue(160)
                height: getScaledValue(90)

                onCheckedChanged: {
                    if (row.updating)
                        return
                    var state = checked
                    var id = row.firstImageIndex + index
                    row.choose(imageButton, state)
                    if (state) {
                        selectorWindow.setBackground(row.name, id)
                        if (row.firstImageIndex !== 0 && !selectorWindow.isLock)
                            selectorWindow.memorizedBackgroundId = id
                    } else {
                        row.setDefault()
                    }
                }

                background: Rectangle {
                    color: "transparent"
                    border.width: imageButton.checked ? 2 : 1
                    border.color: imageButton.checked ? "#106b9c" : "#9DB2B2"
                }
                contentItem: Image {
                    anchors.fill: parent
                    anchors.margins: 2
                    source: row.previewPath + (row.firstImageIndex + index) + ".jpg"
                    sourceSize: Qt.size(getScaledValue(144), getScaledValue(81))
                    mipmap: true
                }
            }
        }
    }

    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: getScaledValue(25)

        Repeater {
            id: colorButtons
            model: pathSingleton.getCoverColorsList()

            AbstractButton {
                id: colorButton
                objectName: row.name + "Color" + index
                checkable: true
                checked: index === 0
                width: getScaledValue(25)
                height: width
                scale: pressed ? 0.9 : 1
                Behavior on scale { NumberAnimation { duration: 200 } }

                onCheckedChanged: {
                    if (row.updating)
                        return
                    // A colour stays chosen when touched again; its background is applied again.
                    var state = checked
                    var id = index + row.firstColorIndex
                    row.choose(colorButton, true)
                    selectorWindow.setBackground(row.name, id)
                    if (row.firstImageIndex !== 0 && state && !selectorWindow.isLock)
                        selectorWindow.memorizedBackgroundId = id
                }

                background: Rectangle {
                    radius: width / 2
                    color: modelData
                    border.width: 1
                    border.color: colorButton.checked ? "black" : "#aaaaaa"
                }
            }
        }
    }
}
