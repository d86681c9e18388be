import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// Adds or edits one rule: its type, content, target and, for the types that
// take them, the source and no-resolve options. Confirm closes with the rule
// only when every field passes.
CommonDialog {
    id: root
    objectName: "ruleDialog"

    // The edited rule as the page hands it over; empty for a new rule.
    property var rule: ({})
    property RuleDialogModel model: ownModel
    title: model.editing ? L10n.editRule : L10n.addRule

    RuleDialogModel { id: ownModel }
    Component.onCompleted: model.init(rule)
    onRuleChanged: model.init(rule)

    function submit() {
        const result = model.submit()
        if (Object.keys(result).length > 0)
            Overlays.safeNestedPop(root, result)
    }
    function chooseType() {
        const entry = Overlays.nearest(root).openDialog("qrc:/qt/qml/Dravik/Widgets/OptionsDialog.qml",
            { title: L10n.ruleName, options: root.model.actionTexts, value: root.model.actionText })
        entry.finished.connect(function(result, hasResult) {
            if (hasResult && result !== undefined)
                root.model.setActionIndex(root.model.actionTexts.indexOf(result))
        })
    }

    Column {
        width: parent ? parent.width : 280
        spacing: 16
        FilledButton {
            objectName: "typeButton"
            text: root.model.actionText
            fill: Theme.colors.secondaryContainer
            ink: Theme.colors.onSecondaryContainer
            onClicked: root.chooseType()
        }
        Column {
            width: parent.width
            TextField {
                id: contentField
                objectName: "contentField"
                width: parent.width
                placeholderText: L10n.content
                maximumLength: 1024
                text: root.model.content
                onTextEdited: root.model.content = text
                onAccepted: root.submit()
            }
            Text {
                objectName: "contentError"
                width: parent.width
                visible: text !== ""
                text: root.model.contentError
                font: Theme.bodySmall
                color: Theme.colors.error
                wrapMode: Text.Wrap
            }
        }
        Column {
            width: parent.width
            Text {
                text: L10n.ruleTarget
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
            CommonComboBox {
                id: targetBox
                objectName: "targetBox"
                width: parent.width
                model: root.model.targetEntries
                textRole: "label"
                displayText: root.model.targetText
                currentIndex: -1
                onActivated: function(index) { root.model.selectTarget(root.model.targetEntries[index].value) }
            }
            Text {
                objectName: "targetError"
                width: parent.width
                visible: text !== ""
                text: root.model.targetError
                font: Theme.bodySmall
                color: Theme.colors.error
                wrapMode: Text.Wrap
            }
        }
        Row {
            objectName: "optionCards"
            width: parent.width
            spacing: 8
            visible: root.model.hasParams
            CommonCard {
                objectName: "srcCard"
                width: (parent.width - 8) / 2
                height: 48
                isSelected: root.model.src
                onClicked: root.model.src = !root.model.src
                Text {
                    x: 12
                    width: parent.width - 24
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.sourceIp
                    font: Theme.bodyMedium
                    color: Theme.colors.onSurface
                    elide: Text.ElideRight
                }
            }
            CommonCard {
                objectName: "noResolveCard"
                width: (parent.width - 8) / 2
                height: 48
                isSelected: root.model.noResolve
                onClicked: root.model.noResolve = !root.model.noResolve
                Text {
                    x: 12
                    width: parent.width - 24
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.noResolve
                    font: Theme.bodyMedium
                    color: Theme.colors.onSurface
                    elide: Text.ElideRight
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "confirmButton"
            flat: true
            text: L10n.confirm
            onClicked: root.submit()
        }
    ]
}
