import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.RichText
import Dravik.Knowledge

// One knowledge article: its title, category and update time above the
// body in the rich-text view; links open outside the application (http,
// https and mailto only). Inside a page frame it shows its body only;
// alone it brings its own bar (the title, or "Knowledge Detail" before the
// article is there) with a refresh button.
Item {
    id: root

    objectName: "knowledgeDetailPage"
    property int knowledgeId: 0
    property KnowledgeDetailModel model: KnowledgeDetailModel { knowledgeId: root.knowledgeId }
    property bool framed: false
    property bool placed: false

    implicitWidth: 600
    implicitHeight: 640

    Component.onCompleted: {
        framed = Scaffolds.of(root.parent) !== null
        placed = true
        model.start()
    }
    Component.onDestruction: model.detach()

    function refresh() { model.refresh() }

    Loader {
        anchors.fill: parent
        active: root.placed
        sourceComponent: root.framed ? pageBody : ownFrame
    }

    Component {
        id: ownFrame
        CommonScaffold {
            title: root.model.hasDetail ? root.model.title : L10n.knowledgeDetail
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
                empty: !root.model.hasDetail
                emptyIcon: false
                onRetryRequested: root.model.refresh()
            }
            Flickable {
                id: scroller
                objectName: "articleScroller"
                anchors.fill: parent
                visible: !root.model.loading && !root.model.hasError && root.model.hasDetail
                contentWidth: width
                contentHeight: article.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                property bool pulled: false
                onContentYChanged: if (dragging && contentY < -64) pulled = true
                onDraggingChanged: if (!dragging && pulled) { pulled = false; root.model.refresh() }
                ScrollBar.vertical: CommonScrollBar {}

                Column {
                    id: article
                    x: 16
                    y: 16
                    width: scroller.width - 32
                    Text {
                        objectName: "articleTitle"
                        width: parent.width
                        text: root.model.title
                        textFormat: Text.PlainText
                        font.family: Theme.titleLarge.family
                        font.pixelSize: 24 * Theme.textScale
                        font.bold: true
                        color: Theme.colors.onSurface
                        wrapMode: Text.Wrap
                    }
                    Item { width: 1; height: 8 }
                    Flow {
                        width: parent.width
                        spacing: 12
                        Rectangle {
                            objectName: "articleCategory"
                            visible: root.model.category !== ""
                            width: categoryText.implicitWidth + 16
                            height: categoryText.implicitHeight + 6
                            radius: 6
                            color: Theme.alpha(Theme.colors.primaryContainer, 0.5)
                            Text {
                                id: categoryText
                                anchors.centerIn: parent
                                text: root.model.category
                                textFormat: Text.PlainText
                                font.family: Theme.bodySmall.family
                                font.pixelSize: Theme.bodySmall.pixelSize > 0 ? Theme.bodySmall.pixelSize : 12
                                font.weight: Font.Medium
                                color: Theme.colors.onPrimaryContainer
                            }
                        }
                        Row {
                            objectName: "articleDate"
                            visible: root.model.dateText !== ""
                            height: categoryText.implicitHeight + 6
                            spacing: 4
                            SvgIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14; height: 14
                                source: "qrc:/qt/qml/Dravik/Knowledge/icons/schedule.svg"
                                color: Theme.colors.onSurfaceVariant
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.model.dateText
                                font: Theme.bodySmall
                                color: Theme.colors.onSurfaceVariant
                            }
                        }
                    }
                    Item { width: 1; height: 24 }
                    RichHtmlView {
                        objectName: "articleBody"
                        width: parent.width
                        article: true
                        content: root.model.body
                        onLinkTap: address => root.model.openLink(address)
                    }
                }
            }
        }
    }
}
