import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Notice

// The body of the notice centre: the loading indicator, the error view with
// its retry button, the cards (pull down to refresh) or the empty view.
Item {
    id: root

    required property NoticeCenterModel model
    signal refreshRequested()

    readonly property real sidePadding: (Window.window ? Window.window.width : width) >= 600 ? 16 : 12

    CommonBusyIndicator {
        objectName: "loadingView"
        anchors.centerIn: parent
        visible: root.model.loading
        // Nothing spins while the window is hidden.
        running: visible && Window.window !== null && Window.window.visible
    }

    Column {
        objectName: "errorView"
        visible: !root.model.loading && root.model.hasError
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48; height: 48
            source: "qrc:/qt/qml/Dravik/Notice/icons/error.svg"
            color: Theme.colors.error
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.loadingFailed
            font: Theme.titleLarge
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "errorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.model.errorText
            font: Theme.bodyMedium
            color: Theme.colors.error
            wrapMode: Text.Wrap
        }
        CommonButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.retry
            onClicked: root.refreshRequested()
        }
    }

    Column {
        objectName: "emptyView"
        visible: !root.model.loading && !root.model.hasError && root.model.empty
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48; height: 48
            source: "qrc:/qt/qml/Dravik/Notice/icons/notifications_off.svg"
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.noNotice
            font: Theme.titleLarge
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.noNoticeDesc
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }

    ListView {
        id: list
        objectName: "noticeList"
        anchors.fill: parent
        visible: !root.model.loading && !root.model.hasError && !root.model.empty
        model: root.model.notices
        topMargin: 8
        bottomMargin: 8
        spacing: 12
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        // Pulling the list down past 64 and letting go refreshes.
        property bool pulled: false
        onContentYChanged: if (dragging && contentY < originY - topMargin - 64) pulled = true
        onDraggingChanged: if (!dragging && pulled) { pulled = false; root.refreshRequested() }
        delegate: NoticeCard {
            x: root.sidePadding
            width: list.width - 2 * root.sidePadding
            onToggled: index => root.model.toggleExpanded(index)
        }
        ScrollBar.vertical: CommonScrollBar {}
    }
}
