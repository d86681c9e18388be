import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The application's slider: a narrow handle thumb over a gapped track (the
// track stops short of the thumb on both sides). A custom track (the
// palette's gradients) replaces the two track parts.
Slider {
    id: control

    property real trackHeight: 16
    property ColorScheme colors: Theme.colors
    property color thumbColor: colors.primary
    property real thumbWidth: 4
    property real thumbHeight: 44
    property real thumbGap: 6
    property Component customTrack: null

    padding: 0
    implicitWidth: 200
    implicitHeight: Math.max(thumbHeight, trackHeight)

    readonly property real thumbX: visualPosition * (availableWidth - thumbWidth)

    background: Item {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: control.trackHeight

        Rectangle {
            objectName: "activeTrack"
            visible: control.customTrack === null
            width: Math.max(0, control.thumbX - control.thumbGap)
            height: parent.height
            radius: Math.min(height / 2, 8)
            color: control.enabled ? control.colors.primary : Theme.alpha(control.colors.onSurface, 0.38)
        }
        Rectangle {
            objectName: "inactiveTrack"
            visible: control.customTrack === null
            x: control.thumbX + control.thumbWidth + control.thumbGap
            width: Math.max(0, parent.width - x)
            height: parent.height
            radius: Math.min(height / 2, 8)
            color: control.enabled ? control.colors.secondaryContainer : Theme.alpha(control.colors.onSurface, 0.12)
        }
        Loader {
            anchors.fill: parent
            active: control.customTrack !== null
            sourceComponent: control.customTrack
        }
    }

    handle: Item {
        x: control.leftPadding + control.thumbX
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.thumbWidth
        height: control.thumbHeight
        // The state layer: dragged 10 %, hovered 8 %, focused 10 %.
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: control.colors.primary
            opacity: control.pressed ? 0.10 : control.hovered ? 0.08 : control.visualFocus ? 0.10 : 0
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: control.enabled ? control.thumbColor : Theme.alpha(control.colors.onSurface, 0.38)
        }
    }
}
