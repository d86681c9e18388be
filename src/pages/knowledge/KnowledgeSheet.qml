import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Knowledge

// The knowledge centre ("center") or one article ("article") in a page
// frame with a refresh action. The action shows a small progress ring and
// stays disabled until the page's fetch it started has ended.
CommonScaffold {
    id: root

    objectName: "knowledgeSheet"
    property string kind: "center"
    property int knowledgeId: 0
    property string articleTitle: ""
    readonly property Item page: pageLoader.item
    readonly property bool refreshing: page !== null && page.model.sheetRefreshing

    title: kind === "article" ? articleTitle : L10n.knowledgeCenter
    actions: [
        ToolButton {
            objectName: "sheetRefreshButton"
            enabled: root.page !== null && !root.refreshing
            icon.source: root.refreshing ? "" : "qrc:/qt/qml/Dravik/Knowledge/icons/refresh.svg"
            icon.color: Theme.colors.onSurface
            ToolTip.text: L10n.refresh
            ToolTip.visible: hovered
            onClicked: if (root.page) root.page.model.sheetRefresh()
            CommonBusyIndicator {
                objectName: "sheetRefreshProgress"
                anchors.centerIn: parent
                width: 20; height: 20
                visible: root.refreshing
                running: visible && Window.window !== null && Window.window.visible
            }
        }
    ]

    Loader {
        id: pageLoader
        anchors.fill: parent
        sourceComponent: root.kind === "article" ? articlePage : centerPage
    }
    Component {
        id: centerPage
        KnowledgeCenterPage {}
    }
    Component {
        id: articlePage
        KnowledgeDetailPage { knowledgeId: root.knowledgeId }
    }
}
