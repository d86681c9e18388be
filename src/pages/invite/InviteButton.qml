import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A rounded button with a leading symbol: filled in the primary colour, or
// outlined. While busy the symbol turns into a small progress indicator.
Button {
    id: root
    property string iconName
    property bool outlined: false
    property bool busy: false
    // A faint outline (the Transfer button without a balance).
    property bool faintOutline: false
    property bool small: false

    leftPadding: root.small ? 12 : 20
    rightPadding: root.small ? 12 : 20
    readonly property color inkColor: !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.38)
                                      : root.outlined ? Theme.colors.primary : Theme.colors.onPrimary
    contentItem: Item {
        implicitWidth: (icon.visible ? icon.width + 6 : 0) + label.implicitWidth
        implicitHeight: Math.max(icon.height, label.implicitHeight)
        Row {
            anchors.centerIn: parent
            spacing: 6
            Item {
                id: icon
                width: root.small ? 16 : 18
                height: root.small ? 16 : 18
                anchors.verticalCenter: parent.verticalCenter
                visible: root.iconName.length > 0 || root.busy
                SvgIcon {
                    anchors.fill: parent
                    visible: !root.busy
                    source: root.iconName.length > 0 ? "qrc:/qt/qml/Dravik/Invite/icons/" + root.iconName + ".svg" : ""
                    color: root.inkColor
                }
                CommonBusyIndicator {
                    objectName: "busyIndicator"
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    visible: root.busy
                    running: visible
                }
            }
            Label {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.availableWidth - (icon.visible ? icon.width + 6 : 0))
                text: root.text
                font: root.small ? Theme.labelMedium : Theme.labelLarge
                color: root.inkColor
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        implicitHeight: root.small ? 32 : 40
        implicitWidth: 64
        radius: height / 2
        color: root.outlined ? "transparent"
               : !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.12)
               : root.down ? Qt.darker(Theme.colors.primary, 1.1) : Theme.colors.primary
        border.width: root.outlined ? 1 : 0
        border.color: root.faintOutline || !root.enabled ? Theme.alpha(Theme.colors.outline, 0.3) : Theme.colors.outline
    }
}
