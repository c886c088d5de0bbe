import QtQuick 2.12

// The picture library window as the editor screen holds it.
Item {
    id: screen

    property real global_scale: 1
    function getScaledValue(v) { return Math.round(v * global_scale) }

    width: 1300
    height: 900

    ImageGallery {
        id: image_gallery
        objectName: "library"
    }
}
