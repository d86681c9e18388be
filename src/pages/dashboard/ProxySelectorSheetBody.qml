import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard
import Dravik.Proxies

// The sheet's panel: handle and header with the three actions, a divider,
// the embedded group list (built one frame late) and the message bar.
Rectangle {
    id: root

    required property ProxySelectorSheetModel model
    signal tabReady()

    readonly property bool compact: model.compact
    color: Theme.colors.surface
    radius: 20 // top corners; the strip below squares the bottom ones

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 20
        color: parent.color
    }

    Column {
        id: header
        width: parent.width
        Item {
            width: parent.width
            height: 20
            Rectangle { anchors.centerIn: parent; width: 52; height: 4; radius: 2; color: Theme.colors.outlineVariant }
            MouseArea { anchors.fill: parent; onClicked: root.model.close() }
        }
        Row {
            x: 16
            width: parent.width - 32
            // Whole pixels: the divider below lands on a pixel row, which
            // the software renderer otherwise leaves out where it repaints
            // the page beneath.
            height: Math.ceil(implicitHeight)
            spacing: 8
            bottomPadding: 12
            Rectangle {
                width: root.compact ? 32 : 34
                height: width
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.alpha(Theme.colors.primary, 0.12)
                SvgIcon {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    source: "qrc:/qt/qml/Dravik/Dashboard/icons/public.svg"
                    color: Theme.colors.primary
                }
            }
            Text {
                width: parent.width - 44 - actions.width - 16
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.nodeSelection
                font.pixelSize: root.compact ? 17 : 18
                font.weight: Font.DemiBold
                color: Theme.colors.onSurface
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Row {
                id: actions
                spacing: 4
                ProxySheetAction {
                    objectName: "updateNodesAction"
                    icon: "qrc:/qt/qml/Dravik/Dashboard/icons/downloading.svg"
                    label: L10n.renewSubscription
                    compact: root.compact
                    actionEnabled: root.model.actionsEnabled
                    onTapped: root.model.updateNodes()
                }
                ProxySheetAction {
                    objectName: "latencyTestAction"
                    icon: "qrc:/qt/qml/Dravik/Dashboard/icons/network_ping.svg"
                    label: L10n.latencyTest
                    compact: root.compact
                    actionEnabled: root.model.actionsEnabled
                    onTapped: root.model.latencyTest()
                }
                ProxySheetAction {
                    objectName: "closeSheetAction"
                    icon: "qrc:/qt/qml/Dravik/Dashboard/icons/close.svg"
                    label: L10n.turnOff
                    compact: root.compact
                    neutral: true
                    onTapped: root.model.close()
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.colors.outlineVariant }
    }

    Loader {
        id: lazy
        anchors.top: header.bottom
        anchors.bottom: bar.top
        width: parent.width
        active: false
        sourceComponent: ProxiesTabView {
            onProxySelected: if (root.model.closesOnSelect()) Qt.callLater(root.model.close)
        }
        onLoaded: {
            Qt.callLater(root.tabReady)
            Qt.callLater(() => { if (lazy.item) lazy.item.scrollToGroupSelected() })
        }
        CommonBusyIndicator {
            anchors.centerIn: parent
            visible: !lazy.active
            running: visible
        }
        Component.onCompleted: Qt.callLater(() => { lazy.active = true })
    }

    Rectangle {
        id: bar
        anchors.bottom: parent.bottom
        width: parent.width
        height: root.model.messageVisible ? barRow.implicitHeight + 24 : 0
        clip: true
        color: root.model.messageBackground
        Behavior on height { NumberAnimation { duration: Theme.duration(200); easing.type: Easing.InOutQuad } }
        Rectangle { width: parent.width; height: 1; color: Theme.alpha(root.model.messageForeground, 0.3) }
        Row {
            id: barRow
            x: 16
            y: 12
            spacing: 12
            CommonBusyIndicator {
                visible: root.model.messageKind === 3
                width: 20
                height: 20
                running: visible
            }
            SvgIcon {
                visible: root.model.messageKind !== 3
                width: 20
                height: 20
                source: "qrc:/qt/qml/Dravik/Dashboard/icons/" + root.model.messageIcon + ".svg"
                color: root.model.messageForeground
            }
            Text {
                width: root.width - 80
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.messageText
                font.pixelSize: 14
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                color: root.model.messageForeground
            }
        }
    }
}
