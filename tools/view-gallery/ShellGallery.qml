import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager
import Dravik.Gallery

// Pictures of the shell's overlays: "toasts" shows the toast column with
// cards of every level; "updates" the three update dialogs side by side.
Item {
    id: root

    property string pageLabel: "toasts"
    readonly property bool mobile: width <= 600

    Rectangle { anchors.fill: parent; color: Theme.colors.surface }

    WindowHeader {
        id: header
        visible: root.mobile
        anchors.left: parent.left; anchors.right: parent.right
    }

    ToastModel {
        id: toasts
        mobile: root.mobile
        Component.onCompleted: {
            if (root.pageLabel !== "toasts")
                return
            message(L10n.checkUpdateError, 3)
            message(L10n.pleaseWait, 2)
            message(L10n.downloadComplete, 1)
            message(L10n.newVersionAvailable, 0)
        }
    }
    ToastColumn {
        anchors.fill: parent
        toasts: toasts
        topOffset: root.mobile ? 28 : 0
    }

    UpdateDialogModel {
        id: texts
        version: "1.2.3"
        body: "- Faster start-up\n- Fixes for the tray menu\n- New languages"
        path: "/tmp/updates/Dravik_1.2.3.dmg"
    }
    UpdateDownloadPreview {
        id: downloadPreview
        version: "1.2.3"
        progress: 0.42
    }
    Row {
        visible: root.pageLabel === "updates"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Item {
            id: discoverSlot
            width: (parent.width - 24) / 3; height: parent.height
            UpdateDiscoverDialog { texts: texts; visible: root.pageLabel === "updates"; parent: discoverSlot; x: 0; y: 40; width: discoverSlot.width }
        }
        Item {
            id: downloadSlot
            width: (parent.width - 24) / 3; height: parent.height
            UpdateDownloadingDialog { download: downloadPreview.download; visible: root.pageLabel === "updates"; parent: downloadSlot; x: 0; y: 40; width: downloadSlot.width }
        }
        Item {
            id: completedSlot
            width: (parent.width - 24) / 3; height: parent.height
            UpdateCompletedDialog { texts: texts; visible: root.pageLabel === "updates"; parent: completedSlot; x: 0; y: 40; width: completedSlot.width }
        }
    }
}
