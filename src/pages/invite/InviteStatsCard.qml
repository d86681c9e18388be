import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "Invite Statistics": invite count and rate, then total and pending commission.
Rectangle {
    id: root
    objectName: "inviteStatsCard"
    required property InviteVM vm
    implicitHeight: body.implicitHeight + 32
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.colors.outlineVariant

    GridLayout {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        columns: 2
        rowSpacing: 12
        columnSpacing: 12
        InviteCardTitle { Layout.columnSpan: 2; iconName: "analytics"; text: L10n.inviteStatistics }
        InviteValueBox {
            objectName: "inviteCountBox"
            Layout.fillWidth: true; Layout.preferredWidth: 1
            iconName: "people"; label: L10n.inviteCount; value: root.vm.statTexts[0]; accent: Theme.colors.primary
        }
        InviteValueBox {
            objectName: "commissionRateBox"
            Layout.fillWidth: true; Layout.preferredWidth: 1
            iconName: "percent"; label: L10n.commissionRate; value: root.vm.statTexts[1]; accent: Theme.colors.secondary
        }
        InviteValueBox {
            objectName: "totalCommissionBox"
            Layout.fillWidth: true; Layout.preferredWidth: 1
            iconName: "payments"; label: L10n.totalCommission; value: root.vm.statTexts[2]; accent: Theme.colors.tertiary
        }
        InviteValueBox {
            objectName: "pendingCommissionBox"
            Layout.fillWidth: true; Layout.preferredWidth: 1
            iconName: "pending"; label: L10n.pendingCommission; value: root.vm.statTexts[3]; accent: Theme.colors.error
        }
    }
}
