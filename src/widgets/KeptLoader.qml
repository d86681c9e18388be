import QtQuick

// A Loader whose item is made the first time `wanted` is true and then kept,
// whatever `wanted` does afterwards: a part nobody needs is never made, and
// one that was shown keeps its state (and any dialog it opened) when hidden.
Loader {
    property bool wanted: false
    property bool made: false

    active: wanted || made
    onLoaded: made = true
}
