import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Editor

// A full-page code editor with an editable title (initialTitle: the title it
// opens with; the scaffold's own title stays empty). Saving and leaving are the
// caller's: onSave(title, content) on the save button, onPop(title, content)
// (a bool or a promise of one) on every request to leave. saveState.saving
// (when given) disables saving while a save runs.
CommonScaffold {
    id: root
    objectName: "editorPage"

    property string initialTitle: ""
    property string content: ""
    property string language: "javascript"
    property var onSave: null
    property var onPop: null
    property QtObject saveState: null
    readonly property alias editor: code
    readonly property alias findController: finder
    readonly property alias titleText: titleField.text
    readonly property bool mobile: Overlays.isMobileView(root)
    readonly property bool saveEnabled: code.model.saveEnabled(code.text, root.content, titleField.text, root.initialTitle)
                                        && !(root.saveState && root.saveState.saving)

    isLoading: false
    appBar: null
    pageActive: true

    FindController { id: finder }

    CommonPopScope {
        onBlockedPop: function() { return root.onPop ? root.onPop(titleField.text, code.text) : true }
    }

    function openImportUrl() {
        const host = Overlays.root() || Overlays.nearest(root)
        const entry = host.openDialog("qrc:/qt/qml/Dravik/Editor/ImportUrlDialog.qml", { model: code.model })
        entry.finished.connect(function(result, hasResult) {
            if (hasResult && root && result)
                code.model.importUrl(String(result))
        })
    }
    function openImportFile() {
        // The file dialog module is looked up only when needed.
        const dialog = Qt.createQmlObject('import QtQuick.Dialogs; FileDialog { fileMode: FileDialog.OpenFile }', root, "importFile")
        if (!dialog)
            return
        dialog.accepted.connect(function() { code.model.importFile(dialog.selectedFile.toString()); dialog.destroy() })
        dialog.rejected.connect(function() { dialog.destroy() })
        dialog.open()
    }
    readonly property var menuItems: [
        { name: "search", label: L10n.search, icon: "qrc:/qt/qml/Dravik/Widgets/icons/search.svg",
          action: function() { finder.open(); findPanel.focusInput() } },
        { name: "undo", label: L10n.undo, icon: "qrc:/qt/qml/Dravik/Widgets/icons/undo.svg",
          action: code.canUndo ? function() { code.undo() } : null },
        { name: "redo", label: L10n.redo, icon: "qrc:/qt/qml/Dravik/Widgets/icons/redo.svg",
          action: code.canRedo ? function() { code.redo() } : null },
        { name: "externalFetch", label: L10n.externalFetch, icon: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_downward.svg",
          items: [
              { name: "importUrl", label: L10n.importUrl, action: function() { root.openImportUrl() } },
              { name: "importFile", label: L10n.importFile, action: function() { root.openImportFile() } }
          ] }
    ]

    actions: [
        ToolButton {
            objectName: "saveButton"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            enabled: root.saveEnabled
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/save.svg"
            icon.color: enabled ? Theme.colors.onSurfaceVariant : Theme.alpha(Theme.colors.onSurface, 0.38)
            ToolTip.visible: hovered
            ToolTip.text: L10n.save
            onClicked: if (root.onSave) root.onSave(titleField.text, code.text)
        },
        CommonPopupBox {
            id: menuBox
            objectName: "editorMenuBox"
            width: 40
            height: 40
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            items: root.menuItems
            ToolButton {
                objectName: "editorMenuButton"
                anchors.fill: parent
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/more_vert.svg"
                icon.color: Theme.colors.onSurfaceVariant
                onClicked: menuBox.open()
            }
        }
    ]

    // The title field over the scaffold's title.
    TextField {
        id: titleField
        objectName: "titleField"
        parent: root
        x: 52
        y: 8
        z: 2
        width: Math.max(80, root.width - x - 104)
        height: 40
        text: root.initialTitle
        maximumLength: 20
        placeholderText: L10n.unnamed
        font: Theme.titleLarge
        background: null
    }

    ProgressBar {
        objectName: "importProgress"
        width: parent.width
        height: 4
        z: 2
        indeterminate: true
        visible: code.model.loading
    }
    FindPanel {
        id: findPanel
        width: parent.width
        controller: finder
        isMobileView: root.mobile
    }
    CodeEditor {
        id: code
        objectName: "codeEditor"
        y: findPanel.height
        width: parent.width
        height: parent.height - y
        text: root.content
        language: root.language
        find: finder
    }
    // Selecting inside a change of the text is not safe: the match is shown
    // once the current event is done.
    Connections {
        target: finder
        function onMatchMoved() { Qt.callLater(root.showCurrentMatch) }
    }
    function showCurrentMatch() { code.showMatch(finder.currentStart, finder.currentLength) }
}
