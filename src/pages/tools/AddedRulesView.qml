import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// The global added rules: reorderable by a long press and drag, selectable
// for deletion, added and edited in the rule dialog.
BaseScaffold {
    id: root
    objectName: "addedRulesView"

    property AddedRulesPage page: ownPage
    title: L10n.addedRules

    AddedRulesPage { id: ownPage }

    // Back with a selection clears it and stays.
    CommonPopScope {
        onBlockedPop: function() { return root.page.canLeave() }
    }

    actions: [
        ToolButton {
            objectName: "deleteButton"
            visible: root.page.selecting
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg"
            icon.color: Theme.colors.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: L10n.delete_
            onClicked: root.page.deleteSelected()
        },
        FilledButton {
            objectName: "selectAllButton"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            visible: root.page.selecting
            text: L10n.selectAll
            onClicked: root.page.selectAll()
        },
        FilledButton {
            objectName: "addButton"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            visible: !root.page.selecting
            text: L10n.add
            fill: Theme.colors.secondaryContainer
            ink: Theme.colors.onSecondaryContainer
            onClicked: root.page.addOrEdit("")
        }
    ]

    NullStatusSwitcher {
        anchors.fill: parent
        objectName: "rulesSwitcher"
        isEmpty: root.page.empty
        label: L10n.nullTip(L10n.rule)
        illustration: NullStatusIllustration.Rules
        content: Component {
            ListView {
                ScrollBar.vertical: CommonScrollBar {}
                id: list
                objectName: "ruleList"
                clip: true
                model: root.page.rows
                interactive: dragged < 0
                property int dragged: -1
                // The lifted row while dragging, for the edge scroll below.
                property Item draggedItem: null
                readonly property real edgeScrollZone: 48

                // While a lifted row reaches past the list's top or bottom
                // edge, the list scrolls by that overreach every 20 ms (a
                // velocity scalar of 50) and the row keeps its place on screen.
                Timer {
                    objectName: "edgeScroll"
                    interval: 20
                    repeat: true
                    running: list.dragged >= 0 && list.draggedItem !== null
                    onTriggered: {
                        const lifted = list.draggedItem
                        if (!lifted)
                            return
                        const top = lifted.mapToItem(list, 0, 0).y
                        const bottom = top + lifted.height
                        let delta = 0
                        if (bottom > list.height - list.edgeScrollZone)
                            delta = Math.min(bottom - (list.height - list.edgeScrollZone), list.edgeScrollZone)
                        else if (top < list.edgeScrollZone)
                            delta = -Math.min(list.edgeScrollZone - top, list.edgeScrollZone)
                        const lowest = list.originY - list.topMargin
                        const highest = Math.max(lowest, list.originY + list.contentHeight + list.bottomMargin - list.height)
                        const next = Math.max(lowest, Math.min(highest, list.contentY + delta))
                        const moved = next - list.contentY
                        if (moved === 0)
                            return
                        list.contentY = next
                        lifted.y += moved
                    }
                }
                spacing: 0
                bottomMargin: 20
                header: Text {
                    x: 16
                    width: list.width - 32
                    height: implicitHeight + 16
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.addedRules
                    font: Theme.titleSmall
                    color: Theme.colors.primary
                }
                delegate: Item {
                    id: row
                    required property int index
                    required property string ruleId
                    required property string typeName
                    required property string payload
                    required property string target
                    required property int targetColor
                    required property bool invalid
                    required property bool selected
                    width: list.width
                    height: item.height + 4
                    z: list.dragged === index ? 2 : 1
                    RuleItem {
                        id: item
                        objectName: "rule" + row.index
                        x: 16
                        width: parent.width - 32
                        page: root.page
                        ruleId: row.ruleId
                        typeName: row.typeName
                        payload: row.payload
                        target: row.target
                        targetColor: row.targetColor
                        invalid: row.invalid
                        isSelected: row.selected
                        isSelecting: root.page.selecting
                        scale: list.dragged === row.index ? 1.02 : 1
                    }
                    // The payload half of the row: a tap opens or toggles, a
                    // long press lifts the row for dragging.
                    MouseArea {
                        objectName: "dragArea"
                        x: item.x
                        y: 0
                        width: item.width / 2
                        height: item.height
                        pressAndHoldInterval: 500
                        property real startY: 0
                        onPressed: function(mouse) { startY = mouse.y }
                        onPressAndHold: {
                            list.draggedItem = item
                            list.dragged = row.index
                        }
                        // The pointer's place in the row, which the row
                        // scrolls under: the lifted row follows it either way.
                        onPositionChanged: function(mouse) {
                            if (list.dragged === row.index)
                                item.y = mouse.y - startY
                        }
                        onReleased: function(mouse) {
                            if (list.dragged !== row.index) {
                                item.tapped()
                                return
                            }
                            const step = item.height + 4
                            const to = Math.max(0, Math.min(list.count - 1, row.index + Math.round(item.y / step)))
                            item.y = 0
                            list.draggedItem = null
                            list.dragged = -1
                            root.page.move(row.index, to)
                        }
                    }
                }
            }
        }
    }
}
