import QtQuick
import Dravik.Widgets

// A chip: label, optional close icon (deletable) and an optional tap.
AppShape {
    id: root

    property string label: ""
    property bool deletable: false
    property bool pressable: false
    property ColorScheme colors: Theme.colors
    // The label is cut beyond this width.
    property real maximumLabelWidth: 10000
    signal pressed()
    signal deleted()

    radius: Theme.chipRadius
    color: colors.surfaceContainerHighest
    borderColor: colors.outlineVariant
    borderWidth: 1
    implicitWidth: row.implicitWidth + 8 + (deletable ? 6 : 8)
    implicitHeight: row.implicitHeight + 6

    TapHandler {
        enabled: root.pressable
        onTapped: root.pressed()
    }
    Row {
        id: row
        x: 8
        y: 3
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maximumLabelWidth)
            text: root.label
            font: Theme.labelMedium
            color: root.colors.onSurfaceVariant
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SvgIcon {
            visible: root.deletable
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            source: "close"
            color: root.colors.onSurfaceVariant
            TapHandler { onTapped: root.deleted() }
        }
    }
}
