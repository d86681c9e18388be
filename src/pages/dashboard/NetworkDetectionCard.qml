import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The public address with the country's flag; a spinner while a check runs,
// the fixed timeout text in red when it gave up.
CommonCard {
    id: root

    signal tipRequested()

    type: CardType.Plain
    interactive: true

    Column {
        width: parent.width
        Item {
            width: parent.width
            // Taller when the label wraps.
            height: Math.max(Theme.titleMedium.pixelSize * 1.4, headerRow.height) + 16
            Row {
                id: headerRow
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: 24
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    SvgIcon {
                        anchors.fill: parent
                        visible: !Dashboard.hasIpInfo
                        source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_network.svg"
                        color: Theme.colors.onSurfaceVariant
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: Dashboard.hasIpInfo
                        text: Dashboard.flagText
                        font.family: "Twemoji"
                        font.pixelSize: Theme.titleMedium.pixelSize
                        opacity: 0.8
                    }
                }
                TooltipText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 8 - 2 - tipButton.width - 8
                    text: L10n.networkDetection
                    font: Theme.titleSmall
                    color: Theme.colors.onSurfaceVariant
                    // Wraps in a narrow sheet before it is cut.
                    maximumLineCount: 3
                }
                Item {
                    id: tipButton
                    width: 16 * Theme.textScale + 8
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 16 * Theme.textScale
                        height: width
                        source: "info"
                        color: Theme.colors.onSurfaceVariant
                    }
                    ToolTip.text: L10n.tip
                    ToolTip.visible: tipHover.hovered
                    HoverHandler { id: tipHover }
                    TapHandler { onTapped: root.tipRequested() }
                }
            }
        }
        FadeThroughBox {
            x: 16
            width: parent.width - 32
            height: Theme.bodyMedium.pixelSize * 1.4 + 2 + 16
            objectName: "detectionValue"
            key: Dashboard.hasIpInfo ? "ip" : Dashboard.ipLoading ? "loading" : "timeout"
            sourceComponent: Dashboard.hasIpInfo ? ipLine : Dashboard.ipLoading ? loadingLine : timeoutLine
        }
    }

    Component {
        id: ipLine
        TooltipText {
            width: root.width - 32
            text: Dashboard.ipText
            font.family: Theme.bodyMedium.family
            font.pixelSize: Theme.bodyMedium.pixelSize + 1
            color: Theme.alpha(Theme.colors.onSurface, 0.8)
            maximumLineCount: 1
        }
    }
    Component {
        id: loadingLine
        Item {
            implicitHeight: Theme.bodyMedium.pixelSize * 1.4
            CommonCircleLoading {
                x: 2
                y: 2
                width: parent.implicitHeight - 4
                height: width
                color: Theme.colors.primary
            }
        }
    }
    Component {
        id: timeoutLine
        Text {
            text: Dashboard.ipTimeoutText
            font.family: Theme.bodyMedium.family
            font.pixelSize: Theme.bodyMedium.pixelSize + 1
            color: Dashboard.ipTimeoutColor
        }
    }
}
