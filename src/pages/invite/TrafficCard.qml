import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// One traffic record: the day and rate badge over upload, download and total.
Item {
    id: root
    required property string dateText
    required property string rateText
    required property string uploadText
    required property string downloadText
    required property string totalText
    implicitHeight: card.height + 12

    component TrafficItem: ColumnLayout {
        id: item
        property string iconName
        property string label
        property string value
        property color tint
        spacing: 8
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Invite/icons/" + item.iconName + ".svg"; color: item.tint }
            Label { text: item.label; font.pixelSize: 12; color: Theme.colors.onSurfaceVariant }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: item.value
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: item.tint
        }
    }

    Rectangle {
        id: card
        width: parent.width
        height: band.height + values.implicitHeight + 32
        radius: 12
        color: Theme.colors.surfaceContainerLow
        border.width: 1
        border.color: Theme.colors.outlineVariant

        // The band inside the border, rounded at the top only: a rounded
        // rectangle whose lower corners fall outside the band's own clip.
        Item {
            id: band
            x: 1
            y: 1
            width: parent.width - 2
            height: 43
            clip: true
            Rectangle {
                objectName: "bandFill"
                width: parent.width
                height: parent.height + radius
                radius: card.radius - 1
                color: Theme.alpha(Theme.colors.primaryContainer, Theme.dark ? 0.3 : 0.5)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8
                SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Invite/icons/calendar.svg"; color: Theme.colors.primary }
                Label { objectName: "dateText"; Layout.fillWidth: true; text: root.dateText; font.pixelSize: 15; font.bold: true; elide: Text.ElideRight; color: Theme.colors.onSurface }
                Rectangle {
                    implicitWidth: badge.implicitWidth + 16
                    implicitHeight: badge.implicitHeight + 6
                    radius: 8
                    color: Theme.alpha(Theme.colors.primary, 0.15)
                    Label { id: badge; objectName: "rateText"; anchors.centerIn: parent; text: root.rateText; font: Theme.labelSmall; color: Theme.colors.primary }
                }
            }
        }
        RowLayout {
            id: values
            anchors.top: band.bottom
            anchors.topMargin: 16
            x: 16
            width: parent.width - 32
            spacing: 0
            TrafficItem { Layout.fillWidth: true; Layout.preferredWidth: 1; iconName: "upload"; label: L10n.upload; value: root.uploadText; tint: Theme.colors.primary }
            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 50; color: Theme.colors.outlineVariant }
            TrafficItem { Layout.fillWidth: true; Layout.preferredWidth: 1; iconName: "download"; label: L10n.download; value: root.downloadText; tint: Theme.colors.secondary }
            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 50; color: Theme.colors.outlineVariant }
            TrafficItem { Layout.fillWidth: true; Layout.preferredWidth: 1; iconName: "data_usage"; label: L10n.total; value: root.totalText; tint: Theme.colors.tertiary }
        }
    }
}
