// The entry of a text for a framed QR code on the spread.
EntryTextWindow {
    id: qrTextWindow
    hint: "Введите текст для QR-кода"
    accept: function (html) {
        paint_canvas.addQRImage(html)
        return true
    }
}
