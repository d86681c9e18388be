import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Connection

// The connections page: the core's live connections, busiest first, read
// every second while the page is shown; search, keyword chips, close-all and
// a block button per row.
Item {
    id: root
    objectName: "connectionsView"

    property bool active: true
    property string label: ""
    property real bottomInset: 0
    // Tests hand in a page made over fake seams.
    property ConnectionsPage page: ownPage
    readonly property Item list: listView

    ConnectionsPage {
        id: ownPage
        pageActive: root.active
        foreground: Qt.application.state === Qt.ApplicationActive || Qt.application.state === Qt.ApplicationInactive
    }

    // Polling starts after the first frame.
    Component.onCompleted: Qt.callLater(function() { root.page.attached = true })
    Component.onDestruction: root.page.attached = false

    CommonScaffold {
        id: scaffold
        anchors.fill: parent
        title: L10n.connections
        searchEnabled: true
        pageActive: root.active
        scrollTarget: listView
        onSearch: function(text) { root.page.search(text) }
        onKeywordsReported: function(keywords) { root.page.updateKeywords(keywords) }
        actions: [
            ToolButton {
                objectName: "closeAllButton"
                icon.source: "qrc:/qt/qml/Dravik/Connection/icons/delete_sweep.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.closeConnections
                onClicked: root.page.closeAll()
            }
        ]

        Item {
            anchors.fill: parent

            NullStatus {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: root.page.empty
                label: L10n.nullTip(L10n.connections)
                illustration: NullStatusIllustration.Connections
            }

            KeyedAnimatedList {
                id: listView
                objectName: "connectionList"
                anchors.fill: parent
                anchors.bottomMargin: root.bottomInset
                visible: !root.page.empty
                model: root.page.model
                delegate: TrackerInfoItem {
                    width: listView.width
                    page: root.page
                    detailTitle: L10n.details(L10n.connection)
                    onKeywordTapped: function(keyword) { scaffold.controller.addKeyword(keyword) }
                }
            }
        }
    }
}
