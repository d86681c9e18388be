import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Connection

// A connection's detail as it was when its row was tapped: basic info,
// address and proxies sections; a tap on a row copies the value shown.
ListView {
    id: root
    objectName: "trackerInfoDetail"

    property var sections: []
    property ConnectionsPage page: null

    clip: true
    spacing: 0
    header: Item { height: Overlays.sheetTypeOf(root) === SheetType.BottomSheet ? 64 : 10 }
    model: sections
    ScrollBar.vertical: CommonScrollBar {}
    delegate: Column {
        id: section
        required property var modelData
        width: root.width
        visible: modelData.rows.length > 0
        bottomPadding: 16
        Label {
            x: 16
            height: implicitHeight + 8
            text: section.modelData.title
            font: Theme.titleSmall
            color: Theme.colors.primary
        }
        Repeater {
            model: section.modelData.rows
            delegate: DetailRow {
                required property var modelData
                required property int index
                x: 12
                width: root.width - 24
                label: modelData.label
                value: modelData.value
                chains: modelData.chains ? modelData.chainNames : []
                showsChains: modelData.chains
                first: index === 0
                last: index === section.modelData.rows.length - 1
                onCopyRequested: function(value) { if (root.page) root.page.copy(value) }
            }
        }
    }
}
