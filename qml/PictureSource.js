.pragma library

// The source under which an Image shows a picture of a book or of the user's disk: the picture is
// decoded on the thread pool at most at the Image's sourceSize (the "picture" image provider), never
// whole. The program's own resources and sources of other providers are shown as they are.
function of(url) {
    var text = String(url)
    if (text === "" || text.indexOf("qrc:") === 0 || text.indexOf("image:") === 0)
        return text
    return "image://picture/" + encodeURIComponent(text)
}
