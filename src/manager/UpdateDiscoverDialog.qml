import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager

// "Discover the new version" in the kit's dialog frame: the version badge and
// the release notes (scrolling when long); "Later" only when the update is
// not forced, then "Update".
CommonDialog {
    id: root

    required property UpdateDialogModel texts
    signal chosen(string result) // "update" or "later"

    title: L10n.discoverNewVersion

    Column {
        width: parent.width
        spacing: 12
        Rectangle {
            color: Theme.colors.primaryContainer
            radius: 8
            width: Math.min(parent.width, badge.implicitWidth + 20)
            height: badge.implicitHeight + 8
            Text {
                id: badge
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 20)
                elide: Text.ElideRight
                text: root.texts.badge
                font.family: Theme.labelLarge.family
                font.pixelSize: Theme.labelLarge.pixelSize
                font.bold: true
                color: Theme.colors.onPrimaryContainer
            }
        }
        Rectangle {
            width: parent.width
            height: notes.implicitHeight + 24
            radius: 10
            color: Theme.alpha(Theme.colors.surfaceContainerHighest, 0.55)
            Text {
                id: notes
                x: 12; y: 12
                width: parent.width - 24
                text: root.texts.notes
                wrapMode: Text.Wrap
                lineHeight: 1.45
                font: Theme.bodyMedium
                color: Theme.colors.onSurface
            }
        }
    }
    actions: [
        Button {
            objectName: "updateLaterButton"
            visible: !root.texts.force
            flat: true
            implicitHeight: 40
            topInset: 0
            bottomInset: 0
            text: L10n.updateLater
            font.capitalization: Font.MixedCase
            onClicked: root.chosen("later")
        },
        FilledButton {
            objectName: "updateButton"
            text: L10n.update
            onClicked: root.chosen("update")
        }
    ]
}
