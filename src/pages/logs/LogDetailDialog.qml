import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Logs

// A log line's details: its level as a badge, its time and its masked
// payload in a monospace face; Confirm closes.
CommonDialog {
    id: root

    property string level: ""
    property string colorRole: ""
    property string payload: ""
    property string dateTime: ""

    title: L10n.details(L10n.log)
    contentLeftPadding: 20
    contentRightPadding: 20
    contentTopPadding: 20
    contentBottomPadding: 20

    readonly property var badge: LogRules.badgeColors(root.colorRole,
                                                   root.colorRole !== "" ? Theme.colors[root.colorRole] : Theme.colors.primary,
                                                   Theme.colors.primary, Theme.colors.onSurface)

    Column {
        width: parent.width
        spacing: 16
        Row {
            spacing: 12
            Rectangle {
                objectName: "levelBadge"
                radius: 4
                color: root.badge.background
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 4
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.level.toUpperCase()
                    font.family: Theme.labelSmall.family
                    font.pixelSize: Theme.labelSmall.pixelSize
                    font.weight: Font.Bold
                    color: root.badge.text
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.dateTime
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
        TextEdit {
            objectName: "detailPayload"
            width: parent.width
            text: root.payload
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: Theme.bodyLarge.pixelSize
            color: Theme.colors.onSurface
        }
    }
    actions: Button {
        objectName: "detailConfirm"
        flat: true
        text: L10n.confirm
        onClicked: Overlays.safeNestedPop(root, true)
    }
}
