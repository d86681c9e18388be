import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager

// "Download complete" in the kit's dialog frame: the check mark, the file's
// name, the note, then exit and install, open the folder, or (unless forced)
// install later. No action row.
CommonDialog {
    id: root

    required property UpdateDialogModel texts
    signal chosen(string result) // "exitAndInstall", "openFolder" or "later"

    title: L10n.downloadComplete

    Column {
        width: parent.width
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56; height: 56
            source: "qrc:/qt/qml/Dravik/Manager/icons/check_circle.svg"
            color: Theme.colors.primary
        }
        Item { width: 1; height: 12 }
        Text {
            width: parent.width
            text: root.texts.downloadedLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.colors.onSurface
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            text: L10n.exitAppThenInstallTip
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
        Item { width: 1; height: 16 }
        FilledButton {
            objectName: "exitAndInstallButton"
            width: parent.width
            text: L10n.exitAndInstall
            icon.source: "qrc:/qt/qml/Dravik/Manager/icons/exit_to_app.svg"
            onClicked: root.chosen("exitAndInstall")
        }
        Item { width: 1; height: 8 }
        Button {
            objectName: "openFolderButton"
            width: parent.width
            flat: true
            text: L10n.openContainingFolder
            font.capitalization: Font.MixedCase
            icon.source: "qrc:/qt/qml/Dravik/Manager/icons/folder_open.svg"
            icon.width: 18
            icon.height: 18
            background: Rectangle {
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: Theme.colors.outline
            }
            onClicked: root.chosen("openFolder")
        }
        Item { width: 1; height: 8; visible: !root.texts.force }
        Button {
            objectName: "installLaterButton"
            width: parent.width
            visible: !root.texts.force
            flat: true
            text: L10n.installLater
            font.capitalization: Font.MixedCase
            onClicked: root.chosen("later")
        }
    }
}
