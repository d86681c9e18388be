import QtQuick
import Dravik.Widgets
import Dravik.Manager

// The floating tab bar of the mobile layout: a translucent pill with one
// cell per navigation item and a circular indicator that glides to the
// selected cell.
Item {
    id: root

    property var model: Shell.navigation
    property int currentIndex: model ? model.currentIndex : 0
    readonly property int count: model ? model.count : 0
    readonly property int selectedIndex: Math.max(0, Math.min(currentIndex, count - 1))
    property real bottomInset: 0
    // What the bar floats over (blurred behind it when the renderer can).
    property Item backdrop: null
    // Shader effects draw the blur: not with the software renderer.
    property bool shaderEffects: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    signal tapped(int index, string label)

    implicitHeight: 56 + bottomInset + 10

    // One shadow: black at 28 % (dark) or 10 % (light), blur 24, spread -4, 8 down.
    SoftShadow {
        x: pill.x
        y: pill.y
        width: pill.width
        height: pill.height
        radius: pill.radius
        color: Theme.alpha(Theme.colors.shadow, Theme.dark ? 0.28 : 0.10)
        blur: 24
        spread: -4
        offsetY: 8
    }
    // What lies behind, blurred with sigma 22 and clipped to the pill.
    Loader {
        objectName: "tabBarBlur"
        x: pill.x
        y: pill.y
        width: pill.width
        height: pill.height
        active: root.shaderEffects && root.backdrop !== null && root.visible
        source: "qrc:/qt/qml/Dravik/Widgets/BlurredRegion.qml"
        onLoaded: {
            item.backdrop = Qt.binding(function() { return root.backdrop })
            item.radius = 28
            item.sigma = 22
        }
    }
    Rectangle {
        id: pill
        objectName: "tabBarPill"
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.bottomMargin: root.bottomInset + 10
        height: 56
        radius: 28
        color: Theme.alpha(Theme.colors.surface, Theme.dark ? 0.68 : 0.76)
        border.width: 0.6
        border.color: Theme.alpha(Theme.colors.outlineVariant, Theme.dark ? 0.22 : 0.32)
        readonly property real cellWidth: root.count > 0 ? width / root.count : 0

        // The indicator's glow: primary at 18 % (dark) or 12 % (light), blur 8, spread -2.
        SoftShadow {
            objectName: "tabIndicatorGlow"
            visible: indicator.visible
            x: indicator.x
            y: indicator.y
            width: indicator.width
            height: indicator.height
            radius: indicator.radius
            color: Theme.alpha(Theme.colors.primary, Theme.dark ? 0.18 : 0.12)
            blur: 8
            spread: -2
        }
        Rectangle {
            id: indicator
            objectName: "tabIndicator"
            visible: root.count > 0
            y: 6
            width: 44
            height: 44
            radius: 22
            x: root.selectedIndex * pill.cellWidth + (pill.cellWidth - 44) / 2
            color: Theme.alpha(Theme.colors.primary, Theme.dark ? 0.22 : 0.16)
            border.width: 0.5
            border.color: Theme.alpha(Theme.colors.primary, Theme.dark ? 0.3 : 0.24)
            Behavior on x {
                enabled: !Render.paused
                NumberAnimation { duration: Theme.duration(360); easing.type: Easing.OutCubic }
            }
        }

        Row {
            anchors.fill: parent
            Repeater {
                model: root.model
                delegate: IosTabBarItem {
                    required property int index
                    required property string label
                    required property string icon
                    required property string text
                    width: pill.cellWidth
                    height: pill.height
                    iconSource: icon
                    labelText: text
                    objectName: "tab_" + label
                    selected: index === root.selectedIndex
                    onTapped: if (index !== root.selectedIndex) root.tapped(index, label)
                }
            }
        }
    }
}
