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
                        onPressAndHold: list.dragged = row.index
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
                            list.dragged = -1
                            root.page.move(row.index, to)
                        }
                    }
                }
            }
        }
    }
}
