import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A single choice: one radio row per option; a tap closes the dialog with
// that option, pressing the chosen one again closes it with none. Opens
// scrolled so the current choice is visible.
CommonDialog {
    id: root

    property var options: []
    property var value
    property var textOf: function(v) { return String(v) }
    // A line under the title, in the small body style (none when empty).
    property string hint: ""
    readonly property int currentIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i] === value)
                return i
        }
        return -1
    }

    childScrolls: true
    contentLeftPadding: 8
    contentRightPadding: 8
    contentTopPadding: 16
    contentBottomPadding: 16

    Text {
        id: hintText
        objectName: "optionsHint"
        visible: root.hint.length > 0
        x: 16
        width: parent.width - 32
        height: visible ? implicitHeight + 8 : 0
        text: root.hint
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.colors.onSurfaceVariant
    }
    ListView {
        id: list
        objectName: "optionsList"
        y: hintText.height
        width: parent.width
        height: Math.min(contentHeight, root.contentMaxHeight - hintText.height)
        implicitHeight: height
        clip: true
        model: root.options.length
        delegate: ListItem {
            required property int index
            objectName: "option" + index
            width: ListView.view.width
            kind: "radio"
            text: root.textOf(root.options[index])
            selected: index === root.currentIndex
            onTapped: Overlays.safeNestedPop(root, index === root.currentIndex ? undefined : root.options[index])
        }
        Component.onCompleted: if (root.currentIndex >= 0) positionViewAtIndex(root.currentIndex, ListView.Contain)
    }
}
