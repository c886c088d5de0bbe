import QtQml 2.12

// The busy popup as the page panel and the reader use it: shown (`opened`) while anyone holds it,
// named or not, at once, without its fading.
QtObject {
    property var holders: []
    readonly property bool opened: holders.length > 0

    function hold(name) {
        if (holders.indexOf(name) < 0)
            holders = holders.concat([name])
    }
    function release(name) {
        holders = holders.filter(function (held) { return held !== name })
    }
    function open() { hold("") }
    function close() { release("") }
}
