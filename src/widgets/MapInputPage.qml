import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// Edits a map of texts (entries as [key, value] pairs, in order): add, edit,
// select and delete, reorder, reset; readOnly shows the entries only. Back
// in select mode empties the selection; otherwise the page closes with the
// entries as a new list of pairs.
CommonScaffold {
    id: root

    property var entries: []
    property int keyLimit: 512
    property int valueLimit: 2048
    property bool readOnly: false
    property var keyTitle: function(key) { return key }
    property var valueSubtitle: function(value) { return value }
    readonly property MapInputModel rows: rowModel

    MapInputModel { id: rowModel; entries: root.entries; readOnly: root.readOnly }

    CommonPopScope {
        onBlockedPop: function() {
            if (rowModel.handleBack())
                Overlays.safeNestedPop(root, rowModel.result())
            return false
        }
    }

    function openEditor(id) {
        const entry = (Overlays.root() || Overlays.nearest(root)).openDialog(
            "qrc:/qt/qml/Dravik/Widgets/AddDialog.qml",
            { title: id === 0 ? L10n.add : L10n.edit, hasKey: true,
              keyText: id === 0 ? "" : rowModel.keyOf(id), valueText: id === 0 ? "" : rowModel.valueOf(id),
              keyLimit: root.keyLimit, valueLimit: root.valueLimit,
              keyValidator: function(k) { return rowModel.keyError(id, k) },
              valueValidator: function(v) { return rowModel.valueError(v) } })
        entry.finished.connect(function(result, hasResult) {
            if (!hasResult || !root)
                return
            if (id === 0)
                rowModel.add(result[0], result[1])
            else
                rowModel.edit(id, result[0], result[1])
        })
    }
    function askReset() {
        const entry = Overlays.showMessage(root, L10n.resetPageChangesTip)
        entry.finished.connect(function(result, hasResult) { if (hasResult && result === true && root) rowModel.reset() })
    }

    actions: [
        CommonButton {
            objectName: "deleteButton"
            visible: !root.readOnly && rowModel.selectMode
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg"
            onClicked: rowModel.deleteSelected()
        },
        CommonButton {
            objectName: "resetButton"
            visible: !root.readOnly && !rowModel.selectMode && rowModel.changed
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/replay.svg"
            onClicked: root.askReset()
        },
        CommonButton {
            objectName: "selectAllButton"
            visible: !root.readOnly && rowModel.selectMode
            highlighted: true
            text: L10n.selectAll
            onClicked: rowModel.selectAll()
        },
        CommonButton {
            objectName: "addButton"
            visible: !root.readOnly && !rowModel.selectMode
            text: L10n.add
            onClicked: root.openEditor(0)
        }
    ]

    Text {
        anchors.centerIn: parent
        visible: rowModel.count === 0
        text: L10n.noData
        font: Theme.bodyLarge
        color: Theme.colors.onSurfaceVariant
    }
    ReorderableList {
        anchors.fill: parent
        visible: rowModel.count > 0
        model: rowModel
        readOnly: root.readOnly
        titleOf: function(key) { return root.keyTitle(key) }
        subtitleOf: function(value) { return root.valueSubtitle(value) }
        onRowTapped: function(id) {
            if (rowModel.selectMode)
                rowModel.toggleSelected(id)
            else
                root.openEditor(id)
        }
    }
}
