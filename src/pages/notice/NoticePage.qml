import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Notice

// The notice centre: every published notice as a card that opens to show
// its content. As a page it brings its own bar with the refresh button (a
// small progress ring while refreshing); in a side or bottom sheet it uses
// the sheet frame with a refresh action.
Item {
    id: root

    objectName: "noticePage"
    property NoticeCenterModel model: NoticeCenterModel {}
    readonly property bool asPage: Overlays.sheetTypeOf(root) === SheetType.Page
    // A card opened after the first load (picture runs); -1: none.
    property int openAtStart: -1

    implicitWidth: 400
    implicitHeight: 640

    Component.onCompleted: model.start()
    Connections {
        target: root.model
        enabled: root.openAtStart >= 0
        function onStateChanged() {
            if (!root.model.loading && root.model.notices.rowCount() > root.openAtStart) {
                root.model.toggleExpanded(root.openAtStart)
                root.openAtStart = -1
            }
        }
    }
    Component.onDestruction: model.detach()

    // The sheet's action does nothing while a refresh runs.
    function refresh() { if (!model.refreshing) model.refresh() }

    Component {
        id: noticeBody
        NoticeListView {
            model: root.model
            onRefreshRequested: root.refresh()
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.asPage ? pageFrame : sheetFrame
    }

    Component {
        id: pageFrame
        CommonScaffold {
            title: L10n.noticeCenter
            actions: [
                RoundButton {
                    objectName: "refreshButton"
                    flat: true
                    enabled: !root.model.refreshing
                    icon.source: root.model.refreshing ? "" : "qrc:/qt/qml/Dravik/Notice/icons/refresh.svg"
                    ToolTip.text: L10n.refresh
                    ToolTip.visible: hovered
                    onClicked: root.model.refresh()
                    CommonBusyIndicator {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        visible: root.model.refreshing
                        running: visible && Window.window !== null && Window.window.visible
                    }
                }
            ]
            Loader {
                anchors.fill: parent
                sourceComponent: noticeBody
            }
        }
    }

    Component {
        id: sheetFrame
        AdaptiveSheetScaffold {
            title: L10n.noticeCenter
            actions: [{ icon: "replay", label: L10n.refresh, action: root.refresh }]
            Loader {
                width: parent.width
                height: parent.height
                sourceComponent: noticeBody
            }
        }
    }
}
