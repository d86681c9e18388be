import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Config

// The five listening ports in one form. Collapsed, only the mixed port shows;
// every field is checked on submit, hidden ones too, and all five are written
// in one change or none. A failed submit while collapsed expands the form and
// then shows the messages of the fields it revealed.
CommonDialog {
    id: root
    objectName: "portDialog"

    property bool expanded: false
    // Filled once when the dialog opens.
    property var texts: ConfigSettings.portTexts()
    // Messages show for fields typed in, and for every field after a submit.
    property bool formValidated: false
    readonly property var labels: ConfigSettings.portLabels()

    title: L10n.port

    function setText(index, text) {
        const next = root.texts.slice()
        next[index] = text
        root.texts = next
    }
    function errorOf(index) { return ConfigSettings.validatePort(index, root.texts) }
    function allValid() {
        for (let i = 0; i < 5; ++i)
            if (errorOf(i) !== "")
                return false
        return true
    }
    function submit() {
        if (root.allValid()) {
            if (ConfigSettings.submitPorts(root.texts))
                Overlays.safeNestedPop(root, true)
            return
        }
        if (root.expanded) {
            root.formValidated = true
            return
        }
        root.expanded = true
        Qt.callLater(function() { if (root) root.formValidated = true })
    }
    function askReset() {
        const entry = Overlays.showMessage(root, L10n.resetTip)
        entry.finished.connect(function(result, hasResult) {
            if (!hasResult || result !== true)
                return
            ConfigSettings.resetPorts()
            if (root)
                Overlays.safeNestedPop(root, true)
        })
    }

    Component {
        id: portField
        Column {
            id: field
            required property int modelData
            readonly property int index: modelData
            property bool edited: false
            readonly property string error: (field.edited || root.formValidated) ? root.errorOf(field.index) : ""
            width: parent ? parent.width : 0
            spacing: 4
            bottomPadding: 8
            Text {
                text: root.labels[field.index]
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
            TextField {
                objectName: "portField" + field.index
                width: parent.width
                Component.onCompleted: text = root.texts[field.index]
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 5
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
                onTextEdited: { field.edited = true; root.setText(field.index, text) }
                onAccepted: root.submit()
            }
            Text {
                objectName: "portError" + field.index
                width: parent.width
                visible: text !== ""
                text: field.error
                font: Theme.bodySmall
                color: Theme.colors.error
                wrapMode: Text.Wrap
            }
        }
    }

    Column {
        width: parent.width
        Repeater { model: [0]; delegate: portField }
        Item {
            id: more
            objectName: "morePorts"
            width: parent.width
            clip: true
            height: root.expanded ? rest.implicitHeight : 0
            visible: height > 0
            Behavior on height { NumberAnimation { duration: Theme.duration(200); easing.type: Easing.OutQuad } }
            Column {
                id: rest
                width: parent.width
                Repeater { model: [1, 2, 3, 4]; delegate: portField }
            }
        }
    }

    actions: [
        CommonRoundButton {
            id: expandButton
            objectName: "expandButton"
            flat: false
            Material.background: Theme.colors.secondaryContainer
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/expand_more.svg"
            icon.color: Theme.colors.onSecondaryContainer
            rotation: root.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: Theme.duration(200) } }
            ToolTip.visible: hovered
            ToolTip.text: root.expanded ? L10n.showLess : L10n.showMore
            onClicked: root.expanded = !root.expanded
        },
        Item {
            width: Math.max(0, root.width - 48 - expandButton.width - resetButton.width - submitButton.width - 24)
            height: 1
        },
        Button {
            id: resetButton
            objectName: "resetButton"
            flat: true
            text: L10n.reset
            onClicked: root.askReset()
        },
        Button {
            id: submitButton
            objectName: "submitButton"
            flat: true
            text: L10n.submit
            onClicked: root.submit()
        }
    ]
}
