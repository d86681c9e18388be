import QtQuick
import Dravik.Widgets

// A group of settings rows under a ListHeader (only when it holds a row),
// the rows separated by thin lines ("list") or as grouped cards ("cards":
// the first row's position Start, the last End, a single one StartAndEnd).
Column {
    id: root

    property string title: ""
    property bool isFirst: false
    property string style: "list"
    default property alias rows: holder.data
    readonly property int rowCount: holder.visibleRows

    ListHeader {
        width: parent.width
        visible: root.title !== "" && holder.visibleRows > 0
        title: root.title
        isFirst: root.isFirst
    }
    Column {
        id: holder
        width: parent.width
        spacing: root.style === "cards" ? 2 : 0
        property int visibleRows: {
            let n = 0
            for (let i = 0; i < children.length; ++i) {
                if (children[i].visible)
                    ++n
            }
            return n
        }
        x: root.style === "cards" ? 16 : 0
        onChildrenChanged: Qt.callLater(root.place)
    }
    function place() {
        const rows = []
        for (let i = 0; i < holder.children.length; ++i) {
            const row = holder.children[i]
            row.width = Qt.binding(function() { return holder.width - (root.style === "cards" ? 32 : 0) })
            if (row.visible)
                rows.push(row)
        }
        for (let j = 0; j < rows.length; ++j) {
            if ("itemPosition" in rows[j])
                rows[j].itemPosition = rows.length === 1 ? ItemPosition.StartAndEnd
                                     : j === 0 ? ItemPosition.Start
                                     : j === rows.length - 1 ? ItemPosition.End : ItemPosition.Middle
        }
    }
}
