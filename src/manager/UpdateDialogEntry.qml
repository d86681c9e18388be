import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager

// One of the update dialogs as an entry of the root navigator: the entry's
// barrier dims and dismisses (when not forced), the dialog answers with its
// choice as text; the downloading dialog closes without one.
Item {
    id: root

    property string kind: "discover" // "discover", "downloading" or "completed"
    property string version: ""
    property string body: ""
    property string path: ""
    property bool force: false
    property UpdateDownload download: null

    implicitWidth: 1
    implicitHeight: 1

    UpdateDialogModel {
        id: dialogTexts
        version: root.version
        body: root.body
        path: root.path
        force: root.force
    }

    function answer(result) {
        Overlays.safeNestedPop(root, result)
    }

    Component {
        id: discover
        UpdateDiscoverDialog {
            texts: dialogTexts
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: false
            dim: false
            closePolicy: Popup.NoAutoClose
            onChosen: function(result) { root.answer(result) }
        }
    }
    Component {
        id: completed
        UpdateCompletedDialog {
            texts: dialogTexts
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: false
            dim: false
            closePolicy: Popup.NoAutoClose
            onChosen: function(result) { root.answer(result) }
        }
    }
    Component {
        id: downloading
        UpdateDownloadingDialog {
            download: root.download
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: false
            dim: false
            onClosed: root.answer("")
        }
    }

    // The dialogs are popups (not items), so they are made here rather than
    // by a Loader; they go with this entry.
    property QtObject dialog: null
    Component.onCompleted: {
        const component = root.kind === "completed" ? completed : root.kind === "downloading" ? downloading : discover
        root.dialog = component.createObject(root)
        root.dialog.open()
    }
}
