import QtQuick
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

    implicitWidth: dialog.item ? dialog.item.implicitWidth : 1
    implicitHeight: dialog.item ? dialog.item.implicitHeight : 1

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

    Loader {
        id: dialog
        anchors.fill: parent
        sourceComponent: root.kind === "completed" ? completed : root.kind === "downloading" ? downloading : discover
    }
    Component {
        id: discover
        UpdateDiscoverDialog {
            texts: dialogTexts
            onChosen: result => root.answer(result)
        }
    }
    Component {
        id: completed
        UpdateCompletedDialog {
            texts: dialogTexts
            onChosen: result => root.answer(result)
        }
    }
    Component {
        id: downloading
        UpdateDownloadingDialog {
            download: root.download
            onFinished: root.answer("")
        }
    }
}
