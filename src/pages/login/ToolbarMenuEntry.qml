import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// One entry of the toolbar's menus: optional leading icon, the label (bold
// and primary-coloured when current), a check mark (or its empty space) or
// a chevron at the end.
MenuItem {
    id: root

    property string leadingIcon: ""
    property bool current: false
    property bool checkSpace: true
    property bool chevron: false

    implicitHeight: 44
    contentItem: Item {
        implicitWidth: lead.implicitWidth + (trailing.visible ? trailing.width + 16 : 0)
        implicitHeight: lead.implicitHeight
        Row {
            id: lead
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            SvgIcon {
                visible: root.leadingIcon !== ""
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: root.leadingIcon !== "" ? AuthKit.icon(root.leadingIcon) : ""
                color: root.current ? Theme.colors.primary : Theme.colors.onSurfaceVariant
            }
            Item {
                visible: root.checkSpace && root.leadingIcon === ""
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                SvgIcon {
                    anchors.fill: parent
                    visible: root.current
                    source: AuthKit.icon("check")
                    color: Theme.colors.primary
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font.pixelSize: 14 * Theme.textScale
                font.bold: root.current
                color: root.current ? Theme.colors.primary : Theme.colors.onSurface
            }
        }
        // The check mark of the current mode, or the chevron, at the row's end.
        SvgIcon {
            id: trailing
            objectName: "entryTrailing"
            visible: root.leadingIcon !== "" && (root.current || root.chevron)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            source: AuthKit.icon(root.chevron ? "chevron_right" : "check")
            color: root.chevron ? Theme.colors.onSurfaceVariant : Theme.colors.primary
        }
    }
}
