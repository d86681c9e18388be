import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// One card of the popup menu: the active card (depth 0) grows from its
// row's width as it opens; cards below it recede (smaller, darker) and
// ignore input.
Item {
    id: root

    property Popup menu
    property var level
    property int depth: 0
    readonly property bool active: depth === 0
    readonly property bool submenu: level && level.parent !== null
    readonly property real t: active && submenu ? menu.progress : 1
    readonly property real containerT: Math.min(1, t / 0.4)
    readonly property real contentT: Math.max(0, (t - 0.4) / 0.6)
    readonly property real widthFloor: level ? level.start + (level.min - level.start) * containerT : 0
    readonly property real widthCeil: level ? level.start + (level.max - level.start) * containerT : 0

    y: level ? level.top : 0
    anchors.right: parent ? parent.right : undefined
    // The widest row, measured from the rows' own texts.
    property int rowsTick: 0
    readonly property real rowsWidth: {
        void rowsTick
        let w = root.submenu ? header.implicitWidth : 0
        for (let i = 0; i < rows.count; ++i) {
            const r = rows.itemAt(i)
            if (r)
                w = Math.max(w, r.implicitWidth)
        }
        return w
    }
    width: Math.max(widthFloor, Math.min(widthCeil, rowsWidth + 16))
    height: Math.min(menu.limit.height - y, body.implicitHeight + 16)
    enabled: active
    transformOrigin: Item.Right
    scale: active ? 1 : PopupMenuMetrics.recedeScale(depth, menu.popping ? menu.progress : 1)

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 24
        color: Theme.colors.surfaceContainer
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.colors.outlineVariant
        clip: true
        Flickable {
            anchors.fill: parent
            anchors.margins: 8
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: body
                width: parent.width
                PopupMenuRow {
                    id: header
                    visible: root.submenu
                    objectName: "popupHeader"
                    width: body.width
                    entry: root.level && root.level.parent ? root.level.parent : ({})
                    header: true
                    turn: root.t
                    onTapped: root.menu.pop()
                }
                Rectangle {
                    visible: root.submenu
                    width: body.width
                    height: 1
                    color: Theme.colors.outlineVariant
                }
                Repeater {
                    id: rows
                    model: root.level ? root.level.items : []
                    delegate: PopupMenuRow {
                        id: rowItem
                        required property var modelData
                        required property int index
                        objectName: "popupRow_" + (modelData.name || modelData.label)
                        onImplicitWidthChanged: root.rowsTick += 1
                        Component.onCompleted: root.rowsTick += 1
                        width: body.width
                        entry: modelData
                        fade: root.submenu && root.active ? root.contentT : 1
                        onTapped: {
                            if (modelData.items && modelData.items.length > 0)
                                root.menu.push(rowItem, index)
                            else if (modelData.action)
                                root.menu.select(modelData.action)
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        visible: !root.active
        color: "black"
        opacity: PopupMenuMetrics.recedeScrim(root.depth, root.menu.popping ? root.menu.progress : 1)
    }
}
