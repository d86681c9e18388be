import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// One order: the status strip (icon, title, status chip), period and
// amount, the trade number (tap to copy), the times and, while unpaid,
// Cancel and Pay.
Rectangle {
    id: root
    objectName: "orderCard"
    required property string tradeNo
    required property string title
    required property string periodText
    required property string amountText
    required property string createdText
    required property string paidText
    required property string statusText
    required property string statusIcon
    required property string accentRole
    required property string headerRole
    required property real headerOpacity
    required property bool waiting
    required property bool cancelling
    signal payClicked()
    signal cancelClicked()
    signal copyClicked()

    readonly property color accent: Theme.colors[accentRole]
    readonly property var icons: ({ "pending": "pending", "sync": "sync", "cancel": "cancel", "check": "check_circle" })

    radius: 12
    color: Theme.dark ? Theme.colors.surfaceContainerLow : Theme.colors.surface
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)
    implicitHeight: body.implicitHeight
    clip: true

    Column {
        id: body
        width: parent.width

        Item {
            objectName: "statusStrip"
            width: parent.width
            height: 48
            clip: true
            // Rounded at the top only: the lower corners fall outside the clip.
            Rectangle {
                width: parent.width
                height: parent.height + 14
                radius: 12
                color: Theme.alpha(Theme.colors[root.headerRole], root.headerOpacity)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 12
                spacing: 10
                SvgIcon {
                    Layout.preferredWidth: 20; Layout.preferredHeight: 20
                    source: "qrc:/qt/qml/Dravik/Store/icons/" + (root.icons[root.statusIcon] || "sync") + ".svg"
                    color: root.accent
                }
                Text {
                    objectName: "orderTitle"
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: Theme.colors.onSurface
                }
                Rectangle {
                    objectName: "statusChip"
                    Layout.preferredHeight: 24
                    Layout.preferredWidth: statusLabel.implicitWidth + 20
                    radius: 12
                    color: Theme.alpha(root.accent, 0.15)
                    Text {
                        id: statusLabel
                        anchors.centerIn: parent
                        text: root.statusText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: root.accent
                    }
                }
            }
        }

        Column {
            x: 14
            width: parent.width - 28
            topPadding: 12
            bottomPadding: 14
            spacing: 10

            RowLayout {
                width: parent.width
                spacing: 8
                SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Store/icons/calendar.svg"; color: Theme.colors.onSurfaceVariant }
                Text { objectName: "periodText"; Layout.fillWidth: true; text: root.periodText; elide: Text.ElideRight; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
                Text { objectName: "amountText"; text: root.amountText; font.pixelSize: 20; font.weight: Font.Bold; color: Theme.colors.primary }
            }
            Rectangle {
                objectName: "tradeNoRow"
                width: parent.width
                height: 34
                radius: 8
                color: copyTap.pressed ? Theme.alpha(Theme.colors.primary, 0.12) : Theme.alpha(Theme.colors.onSurface, 0.04)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 8
                    SvgIcon { Layout.preferredWidth: 16; Layout.preferredHeight: 16; source: "qrc:/qt/qml/Dravik/Store/icons/receipt.svg"; color: Theme.colors.onSurfaceVariant }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.tradeNo + ": " + root.tradeNo
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.bodySmall
                        color: Theme.colors.onSurfaceVariant
                    }
                    SvgIcon { Layout.preferredWidth: 16; Layout.preferredHeight: 16; source: "qrc:/qt/qml/Dravik/Store/icons/copy.svg"; color: Theme.colors.primary }
                }
                TapHandler { id: copyTap; onTapped: root.copyClicked() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            RowLayout {
                width: parent.width
                spacing: 8
                SvgIcon { Layout.preferredWidth: 16; Layout.preferredHeight: 16; source: "qrc:/qt/qml/Dravik/Store/icons/schedule.svg"; color: Theme.colors.onSurfaceVariant }
                Text { Layout.fillWidth: true; text: L10n.createTime + root.createdText; elide: Text.ElideRight; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
            }
            RowLayout {
                objectName: "paidRow"
                visible: root.paidText.length > 0
                width: parent.width
                spacing: 8
                SvgIcon { Layout.preferredWidth: 16; Layout.preferredHeight: 16; source: "qrc:/qt/qml/Dravik/Store/icons/payment_card.svg"; color: Theme.colors.onSurfaceVariant }
                Text { Layout.fillWidth: true; text: L10n.paidTime + root.paidText; elide: Text.ElideRight; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
            }
            Row {
                objectName: "actionRow"
                visible: root.waiting
                anchors.right: parent.right
                spacing: 12
                Button {
                    objectName: "cancelButton"
                    enabled: !root.cancelling
                    leftPadding: 14; rightPadding: 16
                    onClicked: root.cancelClicked()
                    contentItem: Row {
                        spacing: 6
                        Item {
                            width: 18; height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            SvgIcon {
                                anchors.fill: parent
                                visible: !root.cancelling
                                source: "qrc:/qt/qml/Dravik/Store/icons/cancel.svg"
                                color: Theme.colors.primary
                            }
                            CommonBusyIndicator {
                                objectName: "cancelSpinner"
                                anchors.centerIn: parent
                                width: 22; height: 22
                                visible: root.cancelling
                                running: visible
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.cancel
                            font: Theme.labelLarge
                            color: root.cancelling ? Theme.alpha(Theme.colors.onSurface, 0.38) : Theme.colors.primary
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 20
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.colors.outline
                    }
                }
                Button {
                    objectName: "payButton"
                    leftPadding: 14; rightPadding: 18
                    onClicked: root.payClicked()
                    contentItem: Row {
                        spacing: 6
                        SvgIcon {
                            width: 18; height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/qt/qml/Dravik/Store/icons/payment_card.svg"
                            color: Theme.colors.onPrimary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.pay
                            font: Theme.labelLarge
                            color: Theme.colors.onPrimary
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 20
                        color: parent.down ? Qt.darker(Theme.colors.primary, 1.1) : Theme.colors.primary
                    }
                }
            }
        }
    }
}
