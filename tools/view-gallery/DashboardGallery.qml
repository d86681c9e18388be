import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard
import Dravik.Gallery

// A page of the dashboard's cards in their typical states, for pictures
// (scripts/screens.sh ... dashboard) and for looking at them by hand.
Flickable {
    id: root

    contentHeight: column.implicitHeight + 32
    clip: true

    readonly property var sampleGroups: [
        { name: "Proxy", type: "Selector", now: "Auto", all: ["Auto", "HK 01"] },
        { name: "Global Select", type: "Selector", now: "HK 01", all: ["Auto", "HK 01", "🇯🇵 JP 01"] },
        { name: "Auto", type: "URLTest", now: "🇯🇵 JP 01", testUrl: "https://t.example/204", all: ["HK 01", "🇯🇵 JP 01"] },
        { name: "GLOBAL", type: "Selector", now: "Proxy", all: ["Proxy", "Global Select"] }
    ]

    Flow {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16
        Column {
            width: Math.min(column.width, 520)
            spacing: 12
            Text { text: L10n.expirationTime + " · " + L10n.alreadyTraffic; font: Theme.titleMedium; color: Theme.colors.onSurface }
            Repeater {
                model: ["loading", "failed", "normal", "soon", "expired", "noplan"]
                Rectangle {
                    id: frame
                    required property string modelData
                    width: parent.width
                    height: card.implicitHeight + 24
                    radius: Theme.cardRadius
                    color: Theme.dark ? Theme.colors.surfaceContainerHigh : Theme.colors.surface
                    border.width: 1
                    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.3)
                    SubscriptionCardDemo { id: demo; scenario: frame.modelData }
                    UserSubscriptionCard {
                        id: card
                        objectName: "subscriptionCard-" + frame.modelData
                        x: 14; y: 12
                        width: parent.width - 28
                        cardState: demo.state
                    }
                }
            }
        }


        Column {
            width: Math.min(column.width, 520)
            spacing: 12

            Text { text: L10n.campusNetworkMode; font: Theme.titleMedium; color: Theme.colors.onSurface }
            Flow {
                width: parent.width
                spacing: 12
                CampusNetworkCard { width: 250 }
                CampusNetworkCard {
                    id: campusOn
                    width: 250
                    Component.onCompleted: campusOn.controller.previewState(true, 2)
                }
            }

            Text { text: L10n.nodeSelection; font: Theme.titleMedium; color: Theme.colors.onSurface }
            ProxySelectorCard {
                width: Math.min(parent.width, 420)
                Component.onCompleted: model.setSnapshot({
                    currentGroups: ["Proxy", "Global Select", "GLOBAL"], groups: root.sampleGroups,
                    selected: { "Global Select": "Auto" }, delays: { "🇯🇵 JP 01\nhttps://t.example/204": 85 },
                    valid: true, hasSubscriptionProfile: true })
            }
            ProxySelectorCard {
                width: Math.min(parent.width, 420)
                Component.onCompleted: model.setSnapshot({ currentGroups: [], groups: [], valid: false, hasSubscriptionProfile: true })
            }
            ProxySelectorCard {
                id: unavailable
                width: Math.min(parent.width, 420)
                Component.onCompleted: {
                    model.setSnapshot({ currentGroups: [], groups: [], valid: false, message: "Subscription expired", store: 1 })
                    model.activate()
                }
            }
            ProxySelectorAlert {
                width: Math.min(parent.width, 420)
                model: unavailable.model
            }
            ProxySelectorCard {
                width: 380
                Component.onCompleted: model.setSnapshot({
                    currentGroups: ["Global Select"], groups: root.sampleGroups, selected: {},
                    delays: { "HK 01\n": 230 }, valid: true })
            }

        }

        Column {
            width: Math.min(column.width, 400)
            spacing: 12
            Text { text: L10n.nodeSelection + " · " + L10n.latencyTest; font: Theme.titleMedium; color: Theme.colors.onSurface }
            Rectangle {
                width: parent.width
                height: 400
                color: Theme.colors.surfaceContainerHighest
                radius: 20
                ProxySelectorSheetBody {
                    anchors.fill: parent
                    model: ProxySelectorSheetModel {
                        id: sheetModel
                        compact: false
                        groups: [
                            { name: "GLOBAL", now: "HK 01", proxies: [{ name: "HK 01", delay: 85 }, { name: "🇯🇵 JP 01", delay: 140 }, { name: "US 01", delay: 0 }] },
                            { name: "Auto", now: "🇯🇵 JP 01", proxies: [{ name: "HK 01", delay: 85 }, { name: "🇯🇵 JP 01", delay: 140 }] }
                        ]
                        Component.onCompleted: sheetModel.setMessage(L10n.nodeTestCompleted, 1)
                    }
                }
            }
        }

    }
}
