import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Logs

// The logs page: the in-app log as it grows (at most one update per 300 ms),
// following the newest line until the user scrolls up or pauses; search and
// level keywords filter; a tap on a line shows its details; the floating
// button pauses or resumes; the bar's export action (or a long press on the
// floating button) saves the whole log.
Item {
    id: root
    objectName: "logsView"

    property string label: "logs"
    property bool active: true
    property real bottomInset: 0
    readonly property LogsPageModel model: pageModel
    readonly property ListView list: listView

    LogsPageModel { id: pageModel }

    // A large filter change resets the rows: keep the line at the top in
    // place, or the end while following.
    Connections {
        target: pageModel
        property real anchorSeq: -1
        function onRowsAboutToReset() {
            anchorSeq = pageModel.seqAt(listView.indexAt(listView.width / 2, listView.contentY + 1))
        }
        function onRowsWereReset() {
            if (pageModel.autoScrollToEnd)
                listView.positionViewAtEnd()
            else if (anchorSeq >= 0 && listView.count > 0)
                listView.positionViewAtIndex(Math.min(pageModel.rowAtOrAfter(anchorSeq), listView.count - 1), ListView.Beginning)
        }
    }

    CommonScaffold {
        id: scaffold
        anchors.fill: parent
        title: L10n.logs
        searchEnabled: true
        pageActive: root.active
        enclosingInset: root.bottomInset
        scrollTarget: listView
        onSearch: function(text) { pageModel.search(text) }
        onKeywordsReported: function(keywords) { pageModel.updateKeywords(keywords) }
        actions: [
            ToolButton {
                objectName: "exportLogsButton"
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/save.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.exportLogs
                onClicked: pageModel.exportLogs()
            }
        ]
        floatingActionButton: Component {
            FadeRotationScaleBox {
                key: pageModel.autoScrollToEnd
                width: 56
                height: 56
                sourceComponent: Component {
                    Rectangle {
                        objectName: "followButton"
                        width: 56
                        height: 56
                        radius: 16
                        color: fabArea.pressed ? Qt.darker(Theme.colors.primaryContainer, 1.08) : Theme.colors.primaryContainer
                        SvgIcon {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            color: Theme.colors.onPrimaryContainer
                            source: pageModel.autoScrollToEnd ? "qrc:/qt/qml/Dravik/Logs/icons/block.svg"
                                                              : "qrc:/qt/qml/Dravik/Logs/icons/vertical_align_top.svg"
                        }
                        MouseArea {
                            id: fabArea
                            anchors.fill: parent
                            onClicked: pageModel.toggleFollow()
                            onPressAndHold: pageModel.exportLogs()
                        }
                    }
                }
            }
        }

        NullStatus {
            objectName: "logsEmpty"
            anchors.fill: parent
            visible: pageModel.count === 0
            label: pageModel.emptyText
            illustration: NullStatusIllustration.Logs
        }

        FloatingScrollbar {
            id: scrollbar
            anchors.fill: parent
            visible: pageModel.count > 0
            flickable: listView
            reversed: false
            bottomInset: scaffold.bottomInset
            label: function(fraction) { return pageModel.hintAt(fraction) }

            ScrollToEndBox {
                id: follower
                anchors.fill: parent
                flickable: listView
                // A fresh one-entry array: the box compares its length and last entry.
                dataSource: [pageModel.followToken]
                followEnd: pageModel.autoScrollToEnd
                longestAnimation: listView.height
                onScrolledTowardStart: pageModel.pause()

                ListView {
                    id: listView
                    objectName: "logsList"
                    anchors.fill: parent
                    clip: true
                    model: pageModel.rows
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    footer: Item { width: 1; height: scaffold.bottomInset + 16 }
                    delegate: LogItem {
                        onOpened: function(row) { pageModel.openDetail(row) }
                    }
                    Component.onCompleted: positionViewAtEnd()
                }
            }
        }
    }
}
