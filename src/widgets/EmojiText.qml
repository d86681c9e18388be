import QtQuick
import Dravik.Widgets

// A text whose emoji are drawn in the emoji font.
Text {
    id: root

    property string plainText: ""

    textFormat: Text.StyledText
    text: Theme.emojiText(plainText)
    elide: Text.ElideRight
}
