import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// A text field of the sign-in kit: the label above, a filled field with
// rounded borders (enabled, focused, error, focused with error), the
// message below. The page holds the text and the message.
Column {
    id: root

    property alias text: input.text
    property string label: ""
    property string hint: ""
    property string error: ""
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property bool autofocus: false
    property Component suffix: null
    property real suffixWidth: 0
    readonly property alias field: input
    signal edited(string text)
    signal submitted()

    spacing: 6

    Text {
        visible: root.label !== ""
        text: root.label
        font.pixelSize: 13 * Theme.textScale
        font.weight: input.activeFocus ? Font.DemiBold : Font.Medium
        color: input.activeFocus ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.75)
    }
    TextField {
        id: input
        objectName: root.objectName !== "" ? root.objectName + "Input" : ""
        width: parent.width
        font.pixelSize: 15 * Theme.textScale
        color: Theme.colors.onSurface
        placeholderText: root.hint
        placeholderTextColor: Theme.alpha(Theme.colors.onSurfaceVariant, 0.5)
        leftPadding: 14
        rightPadding: (root.suffix ? root.suffixWidth : 0) + 14
        topPadding: 12
        bottomPadding: 12
        selectByMouse: true
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
        Component.onCompleted: if (root.autofocus) forceActiveFocus()
        background: Rectangle {
            implicitHeight: 48
            radius: 12
            color: Theme.dark ? Theme.alpha(Theme.colors.surfaceContainerHighest, 0.35) : AuthKit.black(0.05)
            border.width: input.activeFocus ? 2 : 1
            border.color: root.error !== "" ? (input.activeFocus ? Theme.colors.error : Theme.alpha(Theme.colors.error, 0.75))
                                            : (input.activeFocus ? Theme.colors.primary
                                                                 : Theme.alpha(Theme.colors.outlineVariant, Theme.dark ? 0.35 : 0.28))
        }
        Loader {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: root.suffixWidth
            height: parent.height - 8
            sourceComponent: root.suffix
        }
    }
    Text {
        objectName: root.objectName !== "" ? root.objectName + "Error" : ""
        visible: root.error !== ""
        width: parent.width
        text: root.error
        font: Theme.bodySmall
        color: Theme.colors.error
        wrapMode: Text.Wrap
    }
}
