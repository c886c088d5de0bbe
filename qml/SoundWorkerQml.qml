import QtQuick 2.12
import QtQuick.Dialogs 1.3
import LocalUrl 1.0

// The narration chooser: gives the active spread a sound file (the book model checks its suffix).
Item {
    id: sound_worker

    property alias dialog: sound_dialog

    function show() {
        var music = LocalUrl.fromPath(LocalUrl.toPath(sound_dialog.shortcuts.home) + "/Music")
        sound_dialog.folder = left_menu.slideModel.fileExists(music) ? music : sound_dialog.shortcuts.home
        sound_dialog.open()
    }

    function soundChosen(fileUrl) {
        left_menu.slideModel.setSound(fileUrl)
        left_menu.checkSound()
    }

    FileDialog {
        id: sound_dialog
        objectName: "soundDialog"
        title: "Выберите звуковой файл"
        nameFilters: ["(*.mp3 *.aac *.wav *.wma *m4a)"]
        onAccepted: sound_worker.soundChosen(fileUrl)
    }
}
