import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Manager

// "Discover the new version": the version badge and the release notes;
// "Later" only when the update is not forced.
Dialog {
    id: root

    required property UpdateDialogModel texts
    signal chosen(string result) // "update" or "later"

    modal: true
    background: Rectangle {
        radius: Theme.dialogRadius
        color: Theme.colors.surfaceContainerHigh
    }
    header: Label {
        text: root.title
        padding: 24
        bottomPadding: 8
        elide: Label.ElideRight
        font: Theme.titleLarge
        color: Theme.colors.onSurface
    }
    title: L10n.discoverNewVersion
    closePolicy: texts.force ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    width: Math.min(parent ? parent.width - 48 : 420, 420)

    contentItem: Flickable {
        implicitHeight: Math.min(column.implicitHeight, 320)
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            Rectangle {
                color: Theme.colors.primaryContainer
                radius: 8
                implicitWidth: badge.implicitWidth + 20
                implicitHeight: badge.implicitHeight + 8
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: root.texts.badge
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Theme.labelLarge.pixelSize
                    font.bold: true
                    color: Theme.colors.onPrimaryContainer
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: notes.implicitHeight + 24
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
    }
    footer: DialogButtonBox {
        background: Item {}
        Button {
            visible: !root.texts.force
            text: L10n.updateLater
            flat: true
            onClicked: { root.chosen("later"); root.close() }
        }
        FilledButton {
            text: L10n.update
            onClicked: { root.chosen("update"); root.close() }
        }
    }
}
