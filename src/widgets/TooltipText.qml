import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A text that shows its whole string in a tooltip (on a long press) only
// when it is cut.
Text {
    id: root

    readonly property bool overflows: Theme.textOverflows(text, font, maximumLineCount > 1000 ? 0 : maximumLineCount, width)

    elide: Text.ElideRight
    wrapMode: maximumLineCount > 1 ? Text.Wrap : Text.NoWrap

    ToolTip.text: root.text
    ToolTip.visible: root.overflows && press.pressed && press.longPressed
    TapHandler {
        id: press
        enabled: root.overflows
        property bool longPressed: false
        onLongPressed: longPressed = true
        onPressedChanged: if (!pressed) longPressed = false
    }
}
