// The entry of a text for a framed QR code on the spread.
EntryTextWindow {
    id: qrTextWindow
    onCommitted: paint_canvas.addQRImage(html)
}
