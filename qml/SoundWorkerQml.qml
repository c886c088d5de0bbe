import QtQuick 2.12
import LocalUrl 1.0

// The narration chooser: gives the active spread a sound file (the book model checks its suffix).
Item {
    id: sound_worker

    property alias dialog: sound_dialog

    function show() {
        sound_dialog.show()
    }

    function soundChosen(fileUrl) {
        left_menu.slideModel.setSound(fileUrl)
        left_menu.checkSound()
    }

    StartingFileDialog {
        id: sound_dialog
        objectName: "soundDialog"
        startFolder: LocalUrl.fromPath(LocalUrl.toPath(shortcuts.home) + "/Music")
        title: "Выберите звуковой файл"
        nameFilters: ["(*.mp3 *.aac *.wav *.wma *m4a)"]
        onAccepted: sound_worker.soundChosen(fileUrl)
    }
}
