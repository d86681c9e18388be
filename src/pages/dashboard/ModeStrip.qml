import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The Smart/Global strip: a track, a thumb that slides (240 ms) under the
// current mode, and two halves that apply their mode when it differs.
Item {
    id: root

    // 0 rule, 1 global, 2 direct (the thumb stands under Global, nothing selected).
    readonly property int mode: Dashboard.mode
    readonly property bool dark: Theme.dark
    readonly property real textScale: Dashboard.modeTextScale

    implicitHeight: 36

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.colors.surfaceContainerHighest, root.dark ? 0.55 : 0.65)
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, root.dark ? 0.32 : 0.22)

        Rectangle {
            id: thumb
            y: 3
            width: (track.width - 6) / 2
            height: track.height - 6
            x: Dashboard.modeThumbAtStart ? 3 : 3 + width
            radius: 9
            color: Theme.alpha(Theme.colors.surface, root.dark ? 0.96 : 1.0)
            border.width: 1
            border.color: Theme.alpha(Theme.colors.outlineVariant, root.dark ? 0.22 : 0.16)
            Behavior on x { NumberAnimation { duration: Theme.duration(240); easing.type: Easing.OutCubic } }
        }
        Row {
            x: 3
            y: 3
            width: track.width - 6
            height: track.height - 6
            Repeater {
                model: Dashboard.modeSegments
                // Each half is a stop of the focus chain: Space or Enter applies its mode.
                delegate: TvInkTarget {
                    id: segment
                    required property var modelData
                    readonly property bool selected: root.mode === modelData.mode
                    readonly property color ink: selected ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurfaceVariant, 0.62)
                    objectName: "modeSegment_" + modelData.mode
                    width: parent.width / 2
                    height: parent.height
                    radius: 9
                    highlightColor: Theme.alpha(Theme.colors.primary, 0.06)
                    splashColor: Theme.alpha(Theme.colors.primary, 0.12)
                    onTapped: Dashboard.applyMode(segment.modelData.mode)
                    Accessible.role: Accessible.Button
                    Accessible.name: L10n[modelData.text]
                    Accessible.checked: selected
                    Row {
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, segment.width - 8)
                        spacing: 5
                        SvgIcon {
                            width: 16; height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_" + segment.modelData.icon + ".svg"
                            color: segment.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, segment.width - 8 - 21)
                            text: L10n[segment.modelData.text]
                            elide: Text.ElideRight
                            font.family: Theme.labelLarge.family
                            font.weight: Font.DemiBold
                            font.pixelSize: Math.max(11, Math.min(14, 13 * root.textScale * Theme.textScale))
                            lineHeight: 1.15
                            color: segment.ink
                        }
                    }
                }
            }
        }
    }
}
