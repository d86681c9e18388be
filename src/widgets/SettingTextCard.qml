import QtQuick
import Dravik.Widgets

// A plain card with one text, selectable; clicked is the press action.
CommonCard {
    id: root

    property string label: ""

    type: CardType.Plain

    Text {
        x: 12
        width: root.width - 24
        topPadding: 12
        bottomPadding: 12
        text: root.label
        font: Theme.bodyMedium
        color: root.look.foreground
        wrapMode: Text.Wrap
    }
}
