import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The banner's detail: the error's title and icon, the detail as
// selectable monospace text, one Confirm.
CommonDialog {
    id: root

    property string detailTitle: ""
    property string detailIcon: "error_outline"
    property string detailText: ""

    childScrolls: true
    Column {
        width: parent.width
        spacing: 12
        Row {
            spacing: 8
            SvgIcon {
                width: 20
                height: 20
                source: AuthKit.icon(root.detailIcon)
                color: Theme.colors.error
            }
            Text {
                width: root.contentWidth - 28
                text: root.detailTitle
                font.pixelSize: 15 * Theme.textScale
                color: Theme.colors.onSurface
                wrapMode: Text.Wrap
            }
        }
        ScrollView {
            width: parent.width
            height: Math.min(detail.implicitHeight, root.contentMaxHeight - 60)
            clip: true
            TextEdit {
                id: detail
                objectName: "errorDetailText"
                width: root.contentWidth
                text: root.detailText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 13 * Theme.textScale
                color: Theme.colors.onSurface
            }
        }
    }
    actions: [
        Button {
            objectName: "confirmButton"
            flat: true
            text: L10n.confirm
            onClicked: Overlays.safeNestedPop(root, true)
        }
    ]
}
