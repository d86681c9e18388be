import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// Edits a list of texts: add (comma-separated values), edit, multi-select and
// delete, long-press reorder, reset. Back in select mode empties the
// selection; otherwise the page closes with a new list of the entries.
CommonScaffold {
    id: root

    property var items: []
    property int maxLength: 0
    property var entryTitle: function(text) { return text }
    readonly property ListInputModel rows: rowModel

    ListInputModel { id: rowModel; items: root.items; maxLength: root.maxLength }

    CommonPopScope {
        onBlockedPop: function() {
            if (rowModel.handleBack())
                Overlays.safeNestedPop(root, rowModel.result())
            return false
        }
    }

    function add() {
        const entry = (Overlays.root() || Overlays.nearest(root)).openDialog(
            "qrc:/qt/qml/Dravik/Widgets/AddDialog.qml",
            { title: L10n.add, valueHelp: L10n.multipleValuesTip, valueValidator: function(t) { return rowModel.addError(t) } })
        entry.finished.connect(function(result, hasResult) { if (hasResult && root) rowModel.add(result) })
    }
    function edit(id) {
        const entry = (Overlays.root() || Overlays.nearest(root)).openDialog(
            "qrc:/qt/qml/Dravik/Widgets/AddDialog.qml",
            { title: L10n.edit, valueText: rowModel.textOf(id), valueLimit: root.maxLength,
              valueValidator: function(t) { return rowModel.editError(id, t) } })
        entry.finished.connect(function(result, hasResult) { if (hasResult && root) rowModel.edit(id, result) })
    }
    function askReset() {
        const entry = Overlays.showMessage(root, L10n.resetPageChangesTip)
        entry.finished.connect(function(result, hasResult) { if (hasResult && result === true && root) rowModel.reset() })
    }

    actions: [
        CommonButton {
            objectName: "deleteButton"
            visible: rowModel.selectMode
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg"
            ToolTip.text: L10n.delete_
            onClicked: rowModel.deleteSelected()
        },
        CommonButton {
            objectName: "resetButton"
            visible: !rowModel.selectMode && rowModel.changed
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/replay.svg"
            ToolTip.text: L10n.reset
            onClicked: root.askReset()
        },
        CommonButton {
            objectName: "selectAllButton"
            visible: rowModel.selectMode
            highlighted: true
            text: L10n.selectAll
            onClicked: rowModel.selectAll()
        },
        CommonButton {
            objectName: "addButton"
            visible: !rowModel.selectMode
            text: L10n.add
            onClicked: root.add()
        }
    ]

    Text {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: rowModel.count === 0
        text: L10n.noData
        font: Theme.bodyLarge
        color: Theme.colors.onSurfaceVariant
    }
    ReorderableList {
        objectName: "entryList"
        anchors.fill: parent
        visible: rowModel.count > 0
        model: rowModel
        titleOf: function(text) { return root.entryTitle(text) }
        onRowTapped: function(id) {
            if (rowModel.selectMode)
                rowModel.toggleSelected(id)
            else
                root.edit(id)
        }
    }
}
