import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Proxies

// The proxy groups as tabs over grids of proxy cards. Pages are built once
// visited or when next to the current tab; the more button opens the group
// picker while the tabs overflow.
Item {
    id: root
    objectName: "proxiesTabView"

    property ProxiesTabModel model: ownModel
    signal proxySelected()

    // The grid of the current tab jumps to its selected proxy.
    function scrollToGroupSelected() {
        const page = pages.itemAt(model.currentIndex)
        if (page && page.item)
            page.item.scrollToSelected()
    }
    function openPicker() {
        Overlays.nearest(root).openSheet(pickerComponent, {}, false)
    }

    ProxiesTabModel { id: ownModel }
    // The tab bar and the pages follow the model's index (a Container's own
    // changes would break a plain binding).
    Connections {
        target: root.model
        function onCurrentIndexChanged() {
            tabs.setCurrentIndex(root.model.currentIndex)
            swipe.setCurrentIndex(root.model.currentIndex)
        }
        function onTabsChanged() {
            tabs.setCurrentIndex(root.model.currentIndex)
            swipe.setCurrentIndex(root.model.currentIndex)
        }
    }
    FontMetrics { id: bodyMetrics; font: Theme.bodyMedium }
    readonly property real cellHeight: model.sheetItemHeight(bodyMetrics.tightBoundingRect("X").height)

    NullStatus {
        anchors.centerIn: parent
        visible: root.model.empty
        label: L10n.nullTip(L10n.proxies)
        illustration: NullStatusIllustration.Proxies
    }

    Item {
        id: bar
        visible: !root.model.empty
        width: parent.width
        height: 44
        readonly property bool overflow: tabs.contentWidth > bar.width + 1
        TabBar {
            id: tabs
            objectName: "groupTabs"
            width: parent.width - (bar.overflow ? more.width + 16 : 0)
            // The style's bar keeps the current tab 48 from its edges, which
            // it works out before the bar has its width and then scrolls the
            // first tab partly out. Here the bar only scrolls as far as needed
            // to show the current tab whole, again when its room changes.
            Component.onCompleted: {
                contentItem.highlightMoveDuration = Theme.duration(300)
                contentItem.highlightRangeMode = ListView.NoHighlightRange
                contentItem.snapMode = ListView.NoSnap
                setCurrentIndex(root.model.currentIndex)
                revealCurrent()
                Qt.callLater(revealCurrent)
            }
            function revealCurrent() {
                const list = contentItem
                const tab = currentIndex >= 0 && currentIndex < count ? itemAt(currentIndex) : null
                if (!list || !tab || width <= 0)
                    return
                let x = list.contentX
                if (tab.x < x)
                    x = tab.x
                else if (tab.x + tab.width > x + list.width)
                    x = tab.x + tab.width - list.width
                list.contentX = Math.max(0, Math.min(Math.max(0, list.contentWidth - list.width), x))
            }
            onWidthChanged: revealCurrent()
            onCurrentIndexChanged: revealCurrent()
            onCountChanged: revealCurrent()
            Connections {
                target: tabs.contentItem
                function onContentWidthChanged() { tabs.revealCurrent() }
                // A move the bar makes itself (not the user's) that cuts the
                // current tab is undone.
                function onContentXChanged() {
                    if (!tabs.contentItem.moving)
                        tabs.revealCurrent()
                }
            }
            Repeater {
                model: root.model.groupNames
                delegate: TabButton {
                    required property string modelData
                    required property int index
                    width: implicitWidth
                    text: modelData
                    // The group's name as written, not in capitals.
                    font.capitalization: Font.MixedCase
                    onClicked: root.model.setCurrentIndex(index)
                }
            }
        }
        Rectangle {
            visible: bar.overflow
            anchors.right: parent.right
            width: more.width + 24
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.alpha(Theme.colors.surface, 0.1) }
                GradientStop { position: 0.1; color: Theme.colors.surface }
            }
            ToolButton {
                id: more
                objectName: "moreButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon.source: "qrc:/qt/qml/Dravik/Proxies/icons/expand_more.svg"
                ToolTip.visible: hovered
                ToolTip.text: L10n.more
                onClicked: root.openPicker()
            }
        }
    }

    SwipeView {
        id: swipe
        objectName: "groupPages"
        visible: !root.model.empty
        anchors.top: bar.bottom
        anchors.topMargin: 8
        width: parent.width
        anchors.bottom: parent.bottom
        clip: true
        onCurrentIndexChanged: root.model.setCurrentIndex(currentIndex)
        Component.onCompleted: {
            contentItem.highlightMoveDuration = Theme.duration(300)
            setCurrentIndex(root.model.currentIndex)
        }
        Repeater {
            id: pages
            model: root.model.groupNames
            delegate: Loader {
                required property int index
                objectName: "page_" + index
                active: root.model.pagesRevision >= 0 && root.model.isPageBuilt(index)
                sourceComponent: ProxyGroupView {
                    group: root.model.groupModel(index)
                    columns: root.model.columns
                    cellHeightOfCards: root.cellHeight
                    tabModel: root.model
                    groupIndex: index
                    onProxySelected: root.proxySelected()
                }
            }
        }
    }

    Component {
        id: pickerComponent
        AdaptiveSheetScaffold {
            id: picker
            title: L10n.proxyGroup
            Flow {
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Repeater {
                    model: root.model.groupNames
                    delegate: SettingTextCard {
                        required property string modelData
                        objectName: "pick_" + modelData
                        width: Math.min(nameMetrics.advanceWidth + 28, parent.width)
                        TextMetrics { id: nameMetrics; font: Theme.bodyMedium; text: modelData }
                        label: modelData
                        isSelected: modelData === root.model.groupNames[root.model.currentIndex]
                        onClicked: {
                            if (root.model.jumpTo(modelData))
                                Overlays.entryOf(picker).close(undefined)
                        }
                    }
                }
            }
        }
    }
}
