import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// The override scripts: one card per script with apply or remove on the
// subscription profile; a tap on a card's top selects it (delete and edit
// then act on it); the editor opens beside the page, 600 wide.
BaseScaffold {
    id: root
    objectName: "scriptsView"

    property ScriptsPage page: ownPage
    property var editorEntry: null
    title: L10n.script

    ScriptsPage { id: ownPage }

    CommonPopScope {
        onBlockedPop: function() { return root.page.canLeave() }
    }

    function openEditor(id) {
        const args = root.page.editorArgs(id)
        const host = Overlays.nearest(root) || Overlays.root()
        const props = {
            initialTitle: args.title,
            content: args.content,
            language: "javascript",
            saveState: root.page,
            onSave: function(title, content) { root.page.save(id, title, content) },
            onPop: function(title, content) {
                if (root.page.mayLeave(args.title, args.content, title, content))
                    return true
                return new Promise(function(resolve) {
                    const answer = function(leave) {
                        root.page.popAnswered.disconnect(answer)
                        resolve(leave)
                    }
                    root.page.popAnswered.connect(answer)
                    root.page.askLeave(id, title, content)
                })
            }
        }
        root.editorEntry = host.openExtend("qrc:/qt/qml/Dravik/Editor/EditorPage.qml", props, 600, true)
    }
    Connections {
        target: root.page
        function onEditorDone() {
            if (root.editorEntry)
                root.editorEntry.close(true)
            root.editorEntry = null
        }
    }

    actions: [
        ToolButton {
            objectName: "deleteButton"
            visible: root.page.selectedId !== ""
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg"
            icon.color: Theme.colors.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: L10n.delete_
            onClicked: root.page.deleteScript(root.page.selectedId)
        },
        PillButton {
            objectName: "editButton"
            visible: root.page.selectedId !== ""
            text: L10n.edit
            onClicked: root.openEditor(root.page.selectedId)
        },
        PillButton {
            objectName: "addButton"
            visible: root.page.selectedId === ""
            text: L10n.add
            fill: Theme.colors.secondaryContainer
            ink: Theme.colors.onSecondaryContainer
            onClicked: root.openEditor("")
        }
    ]

    NullStatusSwitcher {
        anchors.fill: parent
        objectName: "scriptsSwitcher"
        isEmpty: root.page.empty
        label: L10n.nullTip(L10n.script)
        illustration: NullStatusIllustration.Scripts
        content: Component {
            ListView {
                id: list
                objectName: "scriptList"
                clip: true
                model: root.page.items
                spacing: 12
                topMargin: 8
                bottomMargin: 20
                ScrollBar.vertical: CommonScrollBar {}
                delegate: ScriptCard {
                    required property var modelData
                    required property int index
                    objectName: "script" + index
                    x: 16
                    width: list.width - 32
                    scriptId: modelData.id
                    label: modelData.label
                    applied: modelData.applied
                    selected: root.page.selectedId === modelData.id
                    onTapped: root.page.select(modelData.id)
                    onApply: root.page.applyTo(modelData.id)
                    onRemove: root.page.removeApplication()
                    onEdit: root.openEditor(modelData.id)
                }
            }
        }
    }

    component PillButton: AbstractButton {
        id: pill
        property color fill: Theme.colors.primary
        property color ink: Theme.colors.onPrimary
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        implicitHeight: 36
        implicitWidth: pillText.implicitWidth + 32
        background: Rectangle { radius: height / 2; color: pill.fill; opacity: pill.down ? 0.85 : 1 }
        contentItem: Text {
            id: pillText
            text: pill.text
            font: Theme.labelLarge
            color: pill.ink
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
