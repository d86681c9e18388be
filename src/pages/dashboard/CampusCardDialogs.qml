import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The campus card's confirmation, operator picker and auto-closing alert,
// shown from the controller's state until the kit's dialog facade takes over.
Item {
    id: root

    required property CampusCardController controller

    Dialog {
        id: confirm
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(360, (parent ? parent.width : 360) - 48)
        visible: root.controller.confirmOpen
        title: root.controller.confirmTitle
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: AppShape { radius: Theme.dialogRadius; color: Theme.colors.surfaceContainerHigh }
        contentItem: Text {
            text: root.controller.confirmText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: root.controller.noteColor
        }
        footer: DialogButtonBox {
            background: null
            Button { text: L10n.cancel; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: L10n.confirm; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: root.controller.answerConfirm(true)
        onRejected: root.controller.answerConfirm(false)
        onClosed: root.controller.answerConfirm(undefined)
    }

    Dialog {
        id: picker
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(320, (parent ? parent.width : 320) - 48)
        visible: root.controller.pickerOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: AppShape { radius: Theme.dialogRadius; color: Theme.colors.surfaceContainerHigh }
        header: Column {
            padding: 24
            spacing: 8
            Text { text: L10n.campusOperatorSelectTitle; font: Theme.titleLarge; color: Theme.colors.onSurface }
            Text {
                width: picker.width - 48
                text: L10n.campusOperatorSelectHint
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
        contentItem: Column {
            Repeater {
                model: root.controller.operatorLabels
                delegate: ItemDelegate {
                    required property string modelData
                    required property int index
                    width: picker.availableWidth
                    onClicked: root.controller.answerPicker(index)
                    contentItem: Row {
                        spacing: 12
                        SvgIcon {
                            width: 20
                            height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            source: index === root.controller.operatorIndex ? "qrc:/qt/qml/Dravik/Dashboard/icons/radio_checked.svg"
                                                                           : "qrc:/qt/qml/Dravik/Dashboard/icons/radio_unchecked.svg"
                            color: index === root.controller.operatorIndex ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                        }
                        Text { text: modelData; font: Theme.bodyLarge; color: Theme.colors.onSurface; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
        onClosed: root.controller.answerPicker(-1)
    }

    Popup {
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose // closes itself after 2 s
        visible: root.controller.alertText.length > 0
        padding: 24
        background: AppShape { radius: Theme.dialogRadius; color: Theme.colors.surfaceContainerHigh }
        contentItem: Row {
            spacing: 16
            SvgIcon {
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/qt/qml/Dravik/Dashboard/icons/check_circle.svg"
                color: Theme.colors.primary
            }
            Text {
                width: Math.min(implicitWidth, 260)
                text: root.controller.alertText
                wrapMode: Text.Wrap
                font: Theme.bodyLarge
                color: Theme.colors.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
