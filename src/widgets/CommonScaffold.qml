import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The frame of a page with a top bar: 56-pixel bar (title, actions, search
// mode), the loading bar along its bottom edge, removable keyword chips
// above the body and a floating button that collapses while the user
// scrolls toward the end. The page body goes in as children.
Item {
    id: root

    property string title: ""
    property bool centerTitle: false
    property bool isLoading: false
    // Replaces the built bar (the loading bar stays under it).
    property Component appBar: null
    // The bar's own actions, in order.
    property list<Item> actions
    property Component floatingActionButton: null
    // Search: enabled when searchEnabled; the bar offers a search button
    // when autoAddSearch. search(text) reports every change of the field.
    property bool searchEnabled: false
    property bool autoAddSearch: true
    signal search(string text)
    // The keyword list after each change (and the empty list at first).
    signal keywordsReported(var keywords)
    // Whether the page is the active page of its pager; a page that stops
    // being active leaves search mode after the frame.
    property bool pageActive: true
    // A flickable of the body whose user scrolls drive the floating button.
    property Flickable scrollTarget: null
    // The room floating controls need under the content: 72 for a floating
    // button plus what an enclosing scaffold asks.
    readonly property real bottomInset: (floatingActionButton ? 72 : 0) + enclosingInset
    // The inset of the scaffold around this one (0 when none).
    property real enclosingInset: 0
    Component.onCompleted: {
        const outer = Scaffolds.of(root.parent)
        if (outer && outer.scaffold)
            root.enclosingInset = Qt.binding(function() { return outer.scaffold.bottomInset })
        Qt.callLater(function() { root.keywordsReported(scaffoldState.keywords) })
    }
    default property alias body: bodyArea.data

    readonly property CommonScaffoldState controller: scaffoldState
    readonly property bool searching: scaffoldState.searching

    CommonScaffoldState {
        id: scaffoldState
        scaffold: root
        loading: root.isLoading
        searchEnabled: root.searchEnabled
        autoAddSearch: root.autoAddSearch
        onSearch: function(text) { root.search(text) }
        onKeywordsChanged: Qt.callLater(function() { root.keywordsReported(scaffoldState.keywords) })
    }

    // One back action in search mode ends it instead of leaving the page.
    BackLayerScope {
        active: scaffoldState.searching
        pageActive: root.pageActive
        onLayerRemoved: scaffoldState.handleExitSearching()
    }
    function back() {
        const host = Overlays.nearest(root)
        if (host)
            host.back()
    }
    readonly property bool canPop: {
        const entry = Overlays.entryOf(root)
        return entry !== null && entry.kind !== OverlayKind.Dialog
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: scaffoldState.searching ? Theme.searchBarColor : Theme.colors.surface
        Loader {
            anchors.fill: parent
            active: root.appBar !== null
            sourceComponent: root.appBar
        }
        Row {
            id: leading
            visible: root.appBar === null
            x: 4
            height: parent.height
            ToolButton {
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: scaffoldState.searching || root.canPop
                ToolTip.text: L10n.back
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
                onClicked: root.back()
            }
        }
        Text {
            objectName: "titleText"
            visible: root.appBar === null && !scaffoldState.searching
            x: root.centerTitle ? (parent.width - width) / 2 : leading.width + 12
            width: Math.min(implicitWidth, parent.width - x - trailing.width - 8)
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font: Theme.titleLarge
            color: Theme.colors.onSurface
            elide: Text.ElideRight
        }
        TextField {
            id: searchField
            objectName: "searchField"
            visible: root.appBar === null && scaffoldState.searching
            x: leading.width + 8
            width: parent.width - x - trailing.width - 8
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: L10n.search
            font: Theme.titleLarge
            maximumLength: 256
            background: null
            text: scaffoldState.searchText
            onTextEdited: scaffoldState.setSearchText(text)
            onVisibleChanged: if (visible) forceActiveFocus()
        }
        Row {
            id: trailing
            visible: root.appBar === null
            anchors.right: parent.right
            anchors.rightMargin: 8
            height: parent.height
            spacing: 4
            ToolButton {
                objectName: "searchButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: !scaffoldState.searching && root.searchEnabled && root.autoAddSearch
                ToolTip.text: L10n.search
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/search.svg"
                onClicked: scaffoldState.startSearch()
            }
            ToolButton {
                objectName: "clearSearchButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: scaffoldState.searching
                ToolTip.text: L10n.clearSearch
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/close.svg"
                onClicked: if (scaffoldState.clearPressed()) root.back()
            }
            Row {
                id: actionRow
                visible: !scaffoldState.searching
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                children: root.actions
            }
        }
        ProgressBar {
            objectName: "loadingBar"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 4
            indeterminate: true
            visible: scaffoldState.loading
        }
    }

    Flow {
        id: chips
        objectName: "keywordChips"
        y: bar.height
        x: 16
        width: parent.width - 32
        spacing: 8
        topPadding: scaffoldState.keywords.length > 0 ? 16 : 0
        bottomPadding: topPadding
        Repeater {
            model: scaffoldState.keywords
            CommonChip {
                required property string modelData
                label: modelData
                deletable: true
                onDeleted: scaffoldState.removeKeyword(modelData)
            }
        }
    }
    Item {
        id: bodyArea
        y: chips.y + chips.height
        width: parent.width
        height: parent.height - y
    }
    Connections {
        target: root.scrollTarget
        property real lastY: 0
        function onContentYChanged() {
            const f = root.scrollTarget
            if (f.dragging || f.flicking)
                scaffoldState.userScrolled(f.contentY > lastY)
            lastY = f.contentY
        }
    }
    Loader {
        objectName: "floatingButton"
        active: root.floatingActionButton !== null
        sourceComponent: root.floatingActionButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + root.enclosingInset
        property bool extended: scaffoldState.fabExtended
    }
}
