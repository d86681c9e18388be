import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The error banner above a form: icon, message and, with the
// configuration-details flag and a detail to show, the info button that
// opens the detail dialog. Its body is made with the first message and then
// kept: a form that never shows an error never makes it.
Item {
    id: root

    property string message: ""
    property string icon: "error_outline"
    property bool configDetails: false
    // The configuration service's detail, read again with every message.
    readonly property AuthBannerDetail detail: AuthBannerDetail {
        message: root.message
        configDetails: root.configDetails
    }
    readonly property bool hasDetail: detail.hasDetail

    function openDetail() {
        const host = Overlays.nearest(root) || Overlays.root()
        if (host && root.hasDetail)
            host.openDialog(detailDialog, {})
    }

    implicitHeight: body.item ? body.item.implicitHeight : 0

    KeptLoader {
        id: body
        width: parent.width
        wanted: root.message !== ""
        sourceComponent: Rectangle {
            implicitHeight: row.implicitHeight + 24
            radius: 12
            color: Theme.alpha(Theme.colors.errorContainer, 0.35)
            border.width: 1
            border.color: Theme.alpha(Theme.colors.error, 0.25)

            Row {
                id: row
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                SvgIcon {
                    width: 18
                    height: 18
                    source: AuthKit.icon(root.icon)
                    color: Theme.colors.error
                }
                Text {
                    objectName: "errorBannerText"
                    width: parent.width - 28 - (info.visible ? info.width + 10 : 0)
                    text: root.message
                    font.pixelSize: 13 * Theme.textScale
                    lineHeight: 1.35
                    color: Theme.colors.onSurface
                    wrapMode: Text.Wrap
                }
                ToolButton {
                    id: info
                    objectName: "errorDetailButton"
                    visible: root.hasDetail
                    width: 28
                    height: 28
                    padding: 4
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.clickToViewDetails
                    onClicked: root.openDetail()
                    contentItem: SvgIcon {
                        source: AuthKit.icon("info")
                        color: Theme.colors.error
                    }
                }
            }
        }
    }
    Component {
        id: detailDialog
        AuthErrorDetailDialog {
            detailTitle: root.detail.title
            detailIcon: root.detail.icon !== "" ? root.detail.icon : "error_outline"
            detailText: root.detail.detail
        }
    }
}
