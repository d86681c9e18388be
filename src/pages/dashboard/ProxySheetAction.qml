import QtQuick
import Dravik.Widgets

// One round action of the sheet's header with its caption.
Item {
    id: root

    property string icon: ""
    property string label: ""
    property bool compact: false
    property bool neutral: false
    property bool actionEnabled: true
    signal tapped()

    readonly property color tint: neutral ? Theme.colors.onSurfaceVariant : Theme.colors.primary
    // Wide enough for the caption's longest word: it wraps between words, never inside one.
    width: Math.max(compact ? 54 : 58, Theme.longestWordWidth(label, caption.font) + 4)
    implicitHeight: column.implicitHeight
    opacity: actionEnabled ? 1 : 0.55

    Column {
        id: column
        width: parent.width
        spacing: 4
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.compact ? 36 : 40
            height: width
            radius: width / 2
            color: root.neutral ? Theme.alpha(Theme.colors.surfaceContainerHighest, Theme.dark ? 0.55 : 0.75)
                                : Theme.alpha(Theme.colors.primary, root.actionEnabled ? (Theme.dark ? 0.18 : 0.12) : (Theme.dark ? 0.08 : 0.06))
            SvgIcon {
                anchors.centerIn: parent
                width: root.compact ? 18 : 19
                height: width
                source: root.icon
                color: Theme.alpha(root.tint, root.actionEnabled ? 1 : 0.38)
            }
        }
        Text {
            id: caption
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: root.compact ? 9.5 : 10.5
            font.weight: Font.DemiBold
            color: Theme.alpha(root.tint, root.actionEnabled ? 1 : 0.38)
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.actionEnabled
        onClicked: root.tapped()
    }
}
