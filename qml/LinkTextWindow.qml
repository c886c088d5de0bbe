// The entry of a web address for a link layer on the spread.
EntryTextWindow {
    id: linkTextWindow
    onCommitted: paint_canvas.addLink(html)
}
