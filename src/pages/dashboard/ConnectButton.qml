import QtQuick
import QtQuick.Shapes
import Dravik.Widgets
import Dravik.Dashboard

// The round connect button: aura, gradient disk with icon and label, and the
// reason printed under it while connecting is blocked. Flags, sizes, texts
// and palette come from Dashboard; a tap is passed on only when tappable.
Item {
    id: root

    readonly property var palette: Dashboard.palette(Theme.colors, Theme.colors.revision, Dashboard.runningShown, Dashboard.buttonEnabled)
    readonly property real d: Dashboard.diameter
    readonly property bool dark: Theme.dark
    readonly property bool enabledLook: Dashboard.buttonEnabled
    readonly property bool runningLook: Dashboard.running
    // The aura moves only while someone can see it: the button shown in a
    // window that is neither hidden nor minimised.
    readonly property bool onScreen: visible && Window.window !== null
                                     && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized

    implicitWidth: Math.max(aura.width, blocked.visible ? blocked.implicitWidth : 0)
    implicitHeight: aura.height + (blocked.visible ? 16 + blocked.implicitHeight : 0)

    ConnectAura {
        id: aura
        width: Dashboard.auraSide
        height: Dashboard.auraSide
        anchors.horizontalCenter: parent.horizontalCenter
        animate: Dashboard.animate && !Theme.reducedMotion
        running: Dashboard.runningShown
        accent: root.palette.accent
        outerRadius: Dashboard.outerRadius
        ringRadius: Dashboard.ringRadius
        glowBase: root.palette.glowBase
        glowPulse: root.palette.glowPulse
        ripple: root.palette.ripple
        // An opaque disk hides the rings under it (light look, full opacity).
        coveredRadius: disk.opacity === 1 && root.palette.first.a === 1 && root.palette.second.a === 1 ? root.d / 2 - 2 : 0

        NumberAnimation on t {
            id: cycle
            from: 0
            to: 1
            duration: Dashboard.cycleMs
            loops: Animation.Infinite
            running: aura.animate && root.onScreen
            onRunningChanged: if (!running) aura.t = 0
        }
    }

    Item {
        id: disk
        width: root.d
        height: root.d
        anchors.centerIn: aura
        opacity: Dashboard.buttonOpacity
        Behavior on opacity { NumberAnimation { duration: Theme.duration(220); easing.type: Easing.OutCubic } }
        // Drawn into its own texture while the aura moves under it every
        // frame: a renderer that repaints what changed then copies the disk
        // instead of filling its shapes again. While the aura is still, the
        // software renderer draws the disk straight and keeps no texture for
        // it. A graphics card draws shapes with smooth edges only into a
        // multisampled texture, so there the disk always has one.
        layer.enabled: cycle.running || GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: GraphicsInfo.api === GraphicsInfo.Software ? 0 : 4
        layer.smooth: true
        // The accent shadow reaches past the disk.
        layer.sourceRect: Qt.rect(-4, -4, width + 8, height + 14)

        Rectangle {
            // The shadow in the accent.
            visible: root.enabledLook
            anchors.centerIn: parent
            anchors.verticalCenterOffset: root.dark ? 0 : 8
            width: root.d + (root.dark ? 8 : 4)
            height: width
            radius: width / 2
            color: Theme.alpha(root.palette.accent, root.dark ? (root.runningLook ? 0.18 : 0.12) : (root.runningLook ? 0.16 : 0.12))
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: root.enabledLook ? (root.dark ? 2 : 1.5) : 1
                strokeColor: root.enabledLook
                             ? Theme.alpha(root.palette.accent, root.runningLook ? (root.dark ? 0.72 : 0.35) : (root.dark ? 0.58 : 0.22))
                             : Theme.alpha(Theme.colors.outlineVariant, 0.35)
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: root.d; y2: root.d
                    GradientStop { position: 0; color: root.palette.first }
                    GradientStop { position: 1; color: root.palette.second }
                }
                PathAngleArc { centerX: root.d / 2; centerY: root.d / 2; radiusX: root.d / 2 - 1; radiusY: root.d / 2 - 1; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                // The sheen.
                strokeWidth: 0
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: root.d * 0.075; y1: 0
                    x2: root.d * 0.775; y2: root.d * 0.925
                    GradientStop { position: 0; color: root.enabledLook ? Qt.rgba(1, 1, 1, root.dark ? 0.26 : 0.32) : "transparent" }
                    GradientStop { position: 0.32; color: root.enabledLook ? Qt.rgba(1, 1, 1, 0.04) : "transparent" }
                    GradientStop { position: 0.7; color: "transparent" }
                }
                PathAngleArc { centerX: root.d / 2; centerY: root.d / 2; radiusX: root.d / 2 - 1; radiusY: root.d / 2 - 1; startAngle: 0; sweepAngle: 360 }
            }
        }
        Column {
            // Scaled down (never up) to stay 12 from the sides and 8 from top and bottom.
            anchors.centerIn: parent
            scale: Math.min(1, (root.d - 24) / Math.max(1, implicitWidth), (root.d - 16) / Math.max(1, implicitHeight))
            spacing: 5
            readonly property color ink: root.enabledLook ? Qt.rgba(1, 1, 1, root.dark ? 0.96 : 1) : Theme.alpha(Theme.colors.onSurfaceVariant, 0.5)
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Dashboard.iconSize
                height: Dashboard.iconSize
                source: root.runningLook ? "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_bolt.svg"
                                         : "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_rocket.svg"
                color: parent.ink
            }
            Text {
                objectName: "connectLabel"
                visible: text.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: Dashboard.innerLabel
                elide: Text.ElideRight
                font.pixelSize: Dashboard.labelFontSize
                font.weight: Font.DemiBold
                color: parent.ink
            }
        }
        TvInkTarget {
            objectName: "connectButton"
            anchors.fill: parent
            tappable: Dashboard.tappable
            radius: root.d / 2
            highlightColor: Qt.rgba(1, 1, 1, 0.08)
            splashColor: Qt.rgba(1, 1, 1, 0.16)
            onTapped: Dashboard.tapConnect()
            Accessible.role: Accessible.Button
            Accessible.name: Dashboard.accessibleLabel
        }
    }

    Text {
        id: blocked
        visible: Dashboard.blockedText.length > 0
        anchors.top: aura.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, Math.max(0, (root.parent ? root.parent.width : 400) - 64))
        text: Dashboard.blockedText
        font: Theme.bodyMedium
        color: Theme.colors.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
