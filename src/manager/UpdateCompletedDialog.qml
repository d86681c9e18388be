import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Manager

// "Download complete": exit and install, open the folder, or (unless forced)
// install later.
Dialog {
    id: root

    required property UpdateDialogModel texts
    signal chosen(string result) // "exitAndInstall", "openFolder" or "later"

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
    title: L10n.downloadComplete
    closePolicy: texts.force ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    width: Math.min(parent ? parent.width - 48 : 380, 380)

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56; implicitHeight: 56; radius: 28
            color: Theme.colors.primary
            SvgIcon {
                anchors.centerIn: parent
                width: 32; height: 32
                source: "qrc:/qt/qml/Dravik/Widgets/icons/check.svg"
                color: Theme.colors.onPrimary
            }
        }
        Item { implicitHeight: 12 }
        Text {
            Layout.fillWidth: true
            text: root.texts.downloadedLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.colors.onSurface
        }
        Item { implicitHeight: 8 }
        Text {
            Layout.fillWidth: true
            text: L10n.exitAppThenInstallTip
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
        Item { implicitHeight: 16 }
        FilledButton {
            Layout.fillWidth: true
            text: L10n.exitAndInstall
            onClicked: { root.chosen("exitAndInstall"); root.close() }
        }
        Item { implicitHeight: 8 }
        Button {
            Layout.fillWidth: true
            text: L10n.openContainingFolder
            onClicked: { root.chosen("openFolder"); root.close() }
        }
        Item { implicitHeight: 8; visible: !root.texts.force }
        Button {
            Layout.fillWidth: true
            visible: !root.texts.force
            flat: true
            text: L10n.installLater
            onClicked: { root.chosen("later"); root.close() }
        }
    }
}
