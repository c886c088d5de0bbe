import QtQuick 2.12

// The print starter of the main window: a book whose page count, covers included, is not a multiple
// of four is printed only after the user agrees; any other book is printed at once.
Item {
    id: printer_worker

    // The page panel, set by the main window; its slidesCount is the number of spreads.
    property var left_menu: null

    function show() {
        if (left_menu && (2 * left_menu.slidesCount) % 4 !== 0)
            print_question.open()
        else
            paint_canvas.startPrintSlides()
    }

    DialogWindow {
        id: print_question
        objectName: "printQuestion"
        parent: printer_worker.parent
        width: getScaledValue(600)
        height: getScaledValue(300)
        message.text: "Количество страниц, включая обложки, не кратно 4, \n это может привести к некорректной печати. \n Всё равно продолжить печать ?"
        onAccepted: paint_canvas.startPrintSlides()
    }
}
