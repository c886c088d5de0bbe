// The entry of a web address for a link layer on the spread.
EntryTextWindow {
    id: linkTextWindow
    hint: "Введите адрес сайта"
    accept: function (html) { return paint_canvas.addLink(html) }
}
