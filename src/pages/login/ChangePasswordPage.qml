import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The route "/change_password" (a 450 side sheet on the desktop, a pushed
// page in the mobile view): the current password, the new one and its
// confirmation; a change ends the session and restarts at "/".
Rectangle {
    id: root
    objectName: "changePasswordPage"

    property ChangePasswordViewModel vm: ChangePasswordViewModel {}

    color: Theme.colors.surface
    implicitWidth: 450
    Component.onDestruction: vm.dispose()

    Item {
        id: appBar
        width: parent.width
        height: 56
        ToolButton {
            objectName: "changePasswordBack"
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            onClicked: Overlays.safeNestedPop(root, undefined)
            contentItem: SvgIcon {
                implicitWidth: 22
                implicitHeight: 22
                source: AuthKit.icon("arrow_back")
                color: Theme.colors.onSurface
            }
        }
        Text {
            x: 56
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.changePassword
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }
    }
    Flickable {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: form.implicitHeight + 48
        clip: true
        ScrollBar.vertical: CommonScrollBar {}
        Column {
            id: form
            x: 24
            y: 16
            width: parent.width - 48
            spacing: 16
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
                color: Theme.alpha(Theme.colors.primary, 0.12)
                SvgIcon {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    source: AuthKit.icon("lock_reset")
                    color: Theme.colors.primary
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: L10n.changePassword
                font.pixelSize: 22 * Theme.textScale
                font.bold: true
                color: Theme.colors.onSurface
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.pleaseInputCurrentAndNewPassword
                font: Theme.bodyMedium
                color: Theme.colors.onSurfaceVariant
            }
            ChangePasswordField {
                id: currentField
                objectName: "currentPasswordField"
                width: parent.width
                label: L10n.currentPassword
                hint: L10n.pleaseInputCurrentPassword
                prefixIcon: "lock_clock"
                text: root.vm.currentPassword
                error: root.vm.currentError
                onEdited: (value) => root.vm.currentPassword = value
                onSubmitted: newField.field.forceActiveFocus()
            }
            ChangePasswordField {
                id: newField
                objectName: "newPasswordField"
                width: parent.width
                label: L10n.newPassword
                hint: L10n.pleaseInputNewPassword
                prefixIcon: "lock"
                text: root.vm.newPassword
                error: root.vm.newError
                onEdited: (value) => root.vm.newPassword = value
                onSubmitted: confirmField.field.forceActiveFocus()
            }
            ChangePasswordField {
                id: confirmField
                objectName: "confirmPasswordField"
                width: parent.width
                label: L10n.confirmNewPassword
                hint: L10n.inputNewPasswordAgain
                prefixIcon: "lock_person"
                text: root.vm.confirmPassword
                error: root.vm.confirmError
                onEdited: (value) => root.vm.confirmPassword = value
                onSubmitted: root.vm.submit()
            }
            Button {
                id: submitButton
                objectName: "changePasswordSubmit"
                width: parent.width
                height: 48
                enabled: !root.vm.submitting
                onClicked: root.vm.submit()
                background: Rectangle {
                    radius: 12
                    opacity: submitButton.enabled ? 1 : 0.6
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.colors.primary }
                        GradientStop { position: 1; color: Theme.alpha(Theme.colors.primary, 0.8) }
                    }
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        CommonBusyIndicator {
                            visible: root.vm.submitting
                            running: visible
                            width: 22
                            height: 22
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        SvgIcon {
                            visible: !root.vm.submitting
                            width: 20
                            height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            source: AuthKit.icon("lock_reset")
                            color: "white"
                        }
                        Text {
                            visible: !root.vm.submitting
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.confirmModify
                            font: Theme.labelLarge
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
