import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A row of the popup menu: icon, one-line label and, for an entry with a
// submenu, a chevron (turned down on the submenu's header).
Item {
    id: root

    property var entry: ({})
    property bool header: false
    property real turn: 1
    // The fade of a submenu's rows as the card opens.
    property real fade: 1
    // Disabled entries are drawn at 30 %.
    readonly property real contentOpacity: (enabledEntry ? 1 : 0.3) * fade
    readonly property bool hasItems: !!entry.items && entry.items.length > 0
    readonly property bool enabledEntry: header || hasItems || !!entry.action
    signal tapped()

    implicitWidth: 12 + (root.entry.icon ? 32 : 0) + label.implicitWidth + (hasItems ? 36 : 12)
    implicitHeight: 44
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.colors.onSurface
        opacity: area.containsMouse && root.enabledEntry ? 0.08 : 0
    }
    Row {
        id: row
        opacity: root.contentOpacity
        x: 12
        spacing: 12
        anchors.verticalCenter: parent.verticalCenter
        SvgIcon {
            visible: !!root.entry.icon
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            source: root.entry.icon || ""
            color: Theme.colors.onSurface
        }
        Text {
            id: label
            width: Math.max(0, Math.min(implicitWidth, root.width - 12 - x - (chevron.visible ? 36 : 12)))
            anchors.verticalCenter: parent.verticalCenter
            text: root.entry.label || ""
            font: Theme.bodyMedium
            color: Theme.colors.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    SvgIcon {
        id: chevron
        opacity: root.contentOpacity
        visible: root.hasItems
        width: 20
        height: 20
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        rotation: root.header ? 90 * root.turn : 0
        source: "qrc:/qt/qml/Dravik/Widgets/icons/chevron_right.svg"
        color: Theme.colors.onSurface
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabledEntry
        cursorShape: root.enabledEntry ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }
}
