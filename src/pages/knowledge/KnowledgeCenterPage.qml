import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Knowledge

// The knowledge centre: one card per category in the panel's order, each
// with its articles; an article opens in a 600-wide side sheet (a page in
// the mobile layout). Inside a page frame it shows its body only; alone it
// brings its own bar with a refresh button.
Item {
    id: root

    objectName: "knowledgeCenterPage"
    property KnowledgeListModel model: KnowledgeListModel {}
    // Decided once the page stands in its place.
    property bool framed: false
    property bool placed: false
    readonly property url articleSheetUrl: "qrc:/qt/qml/Dravik/Knowledge/KnowledgeSheet.qml"

    implicitWidth: 450
    implicitHeight: 640

    Component.onCompleted: {
        framed = Scaffolds.of(root.parent) !== null
        placed = true
        model.start()
    }
    Component.onDestruction: model.detach()

    // The owner's refresh (the frame's action).
    function refresh() { model.refresh() }

    function openArticle(articleId, title) {
        const props = { "kind": "article", "knowledgeId": articleId, "articleTitle": title }
        if (Overlays.isMobileView(root)) {
            const host = Overlays.nearest(root)
            if (host)
                host.push(articleSheetUrl, props)
        } else {
            const rootHost = Overlays.root() ? Overlays.root() : Overlays.nearest(root)
            if (rootHost)
                rootHost.openExtend(articleSheetUrl, props, 600)
        }
    }

    Loader {
        anchors.fill: parent
        active: root.placed
        sourceComponent: root.framed ? pageBody : ownFrame
    }

    Component {
        id: ownFrame
        CommonScaffold {
            title: L10n.knowledgeCenter
            actions: [
                ToolButton {
                    objectName: "refreshButton"
                    enabled: !root.model.loading
                    icon.source: "qrc:/qt/qml/Dravik/Knowledge/icons/refresh.svg"
                    icon.color: Theme.colors.onSurface
                    ToolTip.text: L10n.refresh
                    ToolTip.visible: hovered
                    onClicked: root.model.refresh()
                }
            ]
            Loader {
                anchors.fill: parent
                sourceComponent: pageBody
            }
        }
    }

    Component {
        id: pageBody
        Item {
            KnowledgeStatusView {
                anchors.fill: parent
                model: root.model
                empty: root.model.empty
                onRetryRequested: root.model.refresh()
            }
            ListView {
                id: list
                objectName: "knowledgeList"
                anchors.fill: parent
                visible: !root.model.loading && !root.model.hasError && !root.model.empty
                model: root.model.categories
                topMargin: 12
                bottomMargin: 12
                spacing: 12
                clip: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                // Pulling the list down past 64 and letting go fetches again.
                property bool pulled: false
                onContentYChanged: if (dragging && contentY < originY - topMargin - 64) pulled = true
                onDraggingChanged: if (!dragging && pulled) { pulled = false; root.model.refresh() }
                delegate: KnowledgeCategoryCard {
                    x: 12
                    width: list.width - 24
                    onArticleTapped: (articleId, title) => root.openArticle(articleId, title)
                }
                ScrollBar.vertical: CommonScrollBar {}
            }
        }
    }
}
