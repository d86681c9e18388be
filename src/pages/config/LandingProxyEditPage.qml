import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// Adds or edits one chain proxy; closes with the finished entry on "Save"
// when the server and port pass, with nothing on back.
BaseScaffold {
    id: root
    objectName: "landingProxyEditPage"

    property var entry: ({})
    property bool tried: false
    title: form.title

    LandingProxyForm {
        id: form
        Component.onCompleted: init(root.entry)
    }

    function save() {
        root.tried = true
        const result = form.submit(nameField.text, protocolBox.currentValue, serverField.text, portField.text,
                                   userField.text, passwordField.text)
        if (Object.keys(result).length > 0)
            Overlays.safeNestedPop(root, result)
    }

    actions: [
        AbstractButton {
            id: saveButton
            objectName: "saveButton"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            implicitHeight: 36
            implicitWidth: saveText.implicitWidth + 32
            text: L10n.save
            onClicked: root.save()
            background: Rectangle { radius: height / 2; color: Theme.colors.primary }
            contentItem: Text {
                id: saveText
                text: saveButton.text
                font: Theme.labelLarge
                color: Theme.colors.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    ]

    Flickable {
        ScrollBar.vertical: CommonScrollBar {}
        anchors.fill: parent
        contentHeight: fields.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: fields
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Field {
                id: nameField
                objectName: "nameField"
                label: L10n.landingProxyNameOptional
                hint: L10n.landingProxyNameHint
                text: form.initial.label || ""
            }
            Column {
                width: parent.width
                spacing: 4
                Text { text: L10n.landingProxyProtocol; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
                CommonComboBox {
                    id: protocolBox
                    objectName: "protocolBox"
                    width: parent.width
                    textRole: "text"
                    valueRole: "value"
                    model: [{ text: "SOCKS5", value: "socks5" }, { text: "HTTP", value: "http" }]
                    Component.onCompleted: currentIndex = (form.initial.protocol === "http") ? 1 : 0
                }
            }
            Field {
                id: serverField
                objectName: "serverField"
                label: L10n.landingProxyServer
                hint: L10n.landingProxyServerHint
                text: form.initial.ip || ""
                error: (root.tried || edited) ? form.serverError(text) : ""
            }
            Field {
                id: portField
                objectName: "portField"
                label: L10n.landingProxyPort
                hint: L10n.landingProxyPortHint
                text: form.initial.port || ""
                numeric: true
                error: (root.tried || edited) ? form.portError(text) : ""
            }
            Text {
                topPadding: 8
                text: L10n.landingProxyAuthOptional
                font: Theme.titleSmall
                color: Theme.colors.primary
            }
            Field {
                id: userField
                objectName: "usernameField"
                label: L10n.landingProxyUsername
                text: form.initial.username || ""
            }
            Field {
                id: passwordField
                objectName: "passwordField"
                label: L10n.landingProxyPassword
                text: form.initial.password || ""
                secret: true
            }
        }
    }

    component Field: Column {
        id: field
        property string label
        property string hint
        property alias text: input.text
        property string error: ""
        property bool numeric: false
        property bool secret: false
        property bool hidden: true
        property bool edited: false
        width: parent ? parent.width : 0
        spacing: 4
        Text { text: field.label; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
        TextField {
            id: input
            objectName: field.objectName + "Input"
            width: parent.width
            placeholderText: field.hint
            inputMethodHints: field.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
            echoMode: field.secret && field.hidden ? TextInput.Password : TextInput.Normal
            rightPadding: field.secret ? 44 : 12
            onTextEdited: field.edited = true
            ToolButton {
                objectName: "passwordEye"
                visible: field.secret
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon.source: field.hidden ? "qrc:/qt/qml/Dravik/Widgets/icons/visibility.svg"
                                          : "qrc:/qt/qml/Dravik/Widgets/icons/visibility_off.svg"
                icon.color: Theme.colors.onSurfaceVariant
                onClicked: field.hidden = !field.hidden
            }
        }
        Text {
            objectName: field.objectName + "Error"
            visible: text !== ""
            width: parent.width
            text: field.error
            font: Theme.bodySmall
            color: Theme.colors.error
            wrapMode: Text.Wrap
        }
    }
}
