import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// Three tabs (All, Periodic, One-time) over a highlight that follows the
// paged view's position continuously; a tap asks for that tab's page.
Rectangle {
    id: root
    objectName: "planFilterBar"
    // The paged view's page position (0 to 2, fractional while it moves).
    property real position: 0
    signal tabTapped(int index)

    readonly property var labels: [L10n.all, L10n.periodic, L10n.oneTimePrice]
    readonly property real tabWidth: (width - 6) / 3

    implicitHeight: 44
    radius: 12
    color: Theme.dark ? Theme.colors.surfaceContainerHigh : Theme.colors.surfaceContainer

    Rectangle {
        objectName: "filterHighlight"
        x: 3 + root.position * root.tabWidth
        y: 3
        width: root.tabWidth
        height: 38
        radius: 10
        color: Theme.dark ? Theme.colors.surfaceContainerHighest : Theme.colors.surface
        border.width: 1
        border.color: Theme.alpha(Theme.colors.primary, 0.25)
    }

    Repeater {
        model: 3
        Item {
            id: tab
            required property int index
            readonly property real emphasis: Math.max(0, Math.min(1, 1 - Math.abs(root.position - index)))
            objectName: "filterTab" + index
            x: 3 + index * root.tabWidth
            y: 3
            width: root.tabWidth
            height: 38

            Row {
                anchors.centerIn: parent
                spacing: 6
                width: Math.min(implicitWidth, tab.width - 12)
                Rectangle {
                    width: 15; height: 15; radius: 7.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.alpha(Theme.colors.primary, tab.emphasis)
                    border.width: 1.5
                    border.color: Qt.tint(Theme.colors.outline, Theme.alpha(Theme.colors.primary, tab.emphasis))
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 11; height: 11
                        visible: tab.emphasis > 0.55
                        source: "qrc:/qt/qml/Dravik/Store/icons/check.svg"
                        color: Theme.colors.onPrimary
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, tab.width - 33)
                    text: root.labels[tab.index]
                    elide: Text.ElideRight
                    // A long one-word label (Russian) shrinks a little rather than being cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    font.pixelSize: 14
                    font.weight: tab.emphasis > 0.5 ? Font.DemiBold : Font.Medium
                    font.letterSpacing: tab.emphasis > 0.5 ? 0.1 : 0
                    color: Qt.tint(Theme.colors.onSurfaceVariant, Theme.alpha(Theme.colors.primary, tab.emphasis))
                }
            }
            TapHandler { onTapped: root.tabTapped(tab.index) }
        }
    }
}
