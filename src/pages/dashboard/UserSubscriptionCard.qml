import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Dashboard

// The subscription summary at the top of the dashboard's bottom card: a
// loading row, the failure view with "Retry", or the expiry and traffic
// tiles with the usage bar and the traffic reset line. Every value and the
// choice of colours come from UserSubscriptionCardState. Drawn without a
// layer of its own, so it redraws with every scene-graph back end.
Item {
    id: root

    // Colour of the expiry value and of the usage bar in the normal state.
    property color accentColor: Theme.colors.primary
    property UserSubscriptionCardState cardState: UserSubscriptionCardState {}
    // The action section (renew or buy, reset traffic, next period).
    property Component actions: defaultActions

    readonly property bool dark: Theme.dark
    readonly property color statusColor: cardState.statusIsError ? Theme.colors.error : accentColor
    readonly property color usageColor: cardState.usageTone === 2 ? Theme.colors.error
                                      : cardState.usageTone === 1 ? cardState.warningOrange : statusColor

    implicitHeight: cardState.loading ? loadingRow.height : cardState.errorShown ? errorView.implicitHeight : content.implicitHeight

    Component {
        id: defaultActions
        SubscriptionActionSection { cardState: root.cardState }
    }

    Component.onCompleted: cardState.start()
    Component.onDestruction: cardState.detach()

    // The loading row and the failure view are made while they show: the
    // card spends most of its life on its content.
    Loader {
        id: loadingRow
        objectName: "subscriptionLoading"
        visible: root.cardState.loading
        active: root.cardState.loading
        width: parent.width
        height: 52
        sourceComponent: Item {
            Row {
                anchors.centerIn: parent
                spacing: 10
                CommonBusyIndicator {
                    width: 20; height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !Theme.reducedMotion
                    running: loadingRow.visible
                    color: Theme.colors.primary
                }
                // Under reduced motion: a still ring.
                Rectangle {
                    visible: Theme.reducedMotion
                    width: 18; height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 9
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.colors.primary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.loading
                    font: Theme.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }

    Loader {
        id: errorView
        objectName: "subscriptionError"
        visible: !root.cardState.loading && root.cardState.errorShown
        active: !root.cardState.loading && root.cardState.errorShown
        width: parent.width
        // By address: its types (the kit's button among them) are read when
        // a failure first shows.
        source: Qt.resolvedUrl("SubscriptionCardError.qml")
        onLoaded: item.retry.connect(root.cardState.retry)
    }

    Column {
        id: content
        objectName: "subscriptionContent"
        visible: !root.cardState.loading && !root.cardState.errorShown
        width: parent.width
        Loader {
            width: parent.width
            active: root.actions !== null
            sourceComponent: root.actions
        }
        Row {
            width: parent.width
            spacing: 6
            SubscriptionInfoTile {
                objectName: "expiryTile"
                width: (parent.width - 6) / 2
                icon: "qrc:/qt/qml/Dravik/Dashboard/icons/calendar.svg"
                label: L10n.expirationTime
                value: root.cardState.expiryText
                valueColor: root.cardState.expiryInAccent ? root.accentColor : Theme.colors.error
            }
            SubscriptionInfoTile {
                objectName: "trafficTile"
                width: (parent.width - 6) / 2
                icon: "qrc:/qt/qml/Dravik/Dashboard/icons/data_usage.svg"
                label: L10n.alreadyTraffic
                value: root.cardState.trafficText
                valueColor: root.usageColor
                alignEnd: true
            }
        }
        Item { width: 1; height: 5 }
        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                id: track
                objectName: "usageBar"
                property real ratio: root.cardState.usageRatio
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - percent.width - 8
                height: 6
                radius: 3
                color: Theme.alpha(Theme.colors.onSurface, root.dark ? 0.12 : 0.08)
                Rectangle {
                    width: track.width * track.ratio
                    height: parent.height
                    radius: 3
                    color: root.usageColor
                }
            }
            Text {
                id: percent
                objectName: "percentText"
                text: root.cardState.percentText
                font.pixelSize: Theme.labelMedium.pixelSize
                font.weight: Font.DemiBold
                color: root.usageColor
            }
        }
        Item { width: 1; height: 2; visible: resetLine.visible }
        Row {
            id: resetLine
            objectName: "resetLine"
            visible: root.cardState.showResetLine
            spacing: 4
            SvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 13; height: 13
                source: "qrc:/qt/qml/Dravik/Dashboard/icons/schedule.svg"
                color: Theme.colors.onSurfaceVariant
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.cardState.resetLineText
                font: Theme.labelSmall
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
