import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A layered menu next to an anchor. Entries are objects {label, icon,
// action, items}: an entry with items opens a submenu card over the row it
// came from while the cards below recede; an entry with neither action nor
// items is disabled. Escape closes the top submenu (the menu with the root
// alone); a press outside the active card closes the whole menu; an
// action runs after the menu has closed.
Popup {
    id: root
    objectName: "commonPopupMenu"

    property var items: []
    property real minWidth: 160
    property real maxWidth: 280
    // The anchor in the overlay's coordinates.
    property rect anchorRect: Qt.rect(0, 0, 0, 0)
    // Opened submenus: [{index, top, width}].
    property var steps: []
    property bool popping: false
    // Level animation: 0 when a card starts opening, 1 when open.
    property real progress: 1
    // Bumped when a card is made or resized: the measures below depend on it.
    property int measureTick: 0

    readonly property var levels: resolveLevels(steps, items)
    readonly property size area: Qt.size(parent ? parent.width : 0, parent ? parent.height : 0)
    readonly property size limit: PopupMenuMetrics.maxSize(area)

    parent: Overlay.overlay
    padding: 0
    margins: 0
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    background: null
    width: Math.min(limit.width, stack.implicitWidth)
    height: Math.min(limit.height, stack.implicitHeight)
    x: PopupMenuMetrics.place(anchorRect, area, Qt.size(width, height)).x
    y: PopupMenuMetrics.place(anchorRect, area, Qt.size(width, height)).y

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.duration(250); easing.type: Easing.OutQuad }
        NumberAnimation { property: "scale"; from: 0; to: 1; duration: Theme.duration(250); easing.type: Easing.OutBack }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: Theme.duration(250); easing.type: Easing.OutQuad }
    }
    transformOrigin: Popup.TopRight

    // Each opening starts at the root level. (Not reset on closing: cards
    // rebuilt under the pointer while the press that closed the menu is
    // still being delivered would take its release.)
    onAboutToShow: { steps = []; progress = 1; popping = false }

    function resolveLevels(steps, items) {
        const first = PopupMenuMetrics.rootWidths(minWidth, maxWidth)
        const list = [{ items: items, parent: null, top: 0, start: first.start, min: first.min, max: first.max }]
        for (let i = 0; i < steps.length; ++i) {
            const last = list[list.length - 1]
            const step = steps[i]
            if (step.index >= last.items.length)
                break
            const entry = last.items[step.index]
            if (!entry.items || entry.items.length === 0)
                break
            const w = PopupMenuMetrics.submenuWidths(step.width, last.min, minWidth, maxWidth)
            list.push({ items: entry.items, parent: entry, top: PopupMenuMetrics.levelTop(step.top),
                        start: w.start, min: w.min, max: w.max })
        }
        return list
    }
    function push(row, index) {
        const mapped = row ? row.mapToItem(stack, 0, 0) : null
        const step = mapped && row.width > 0 ? { index: index, top: mapped.y, width: row.width }
                                             : { index: index, top: 0, width: -1 }
        popping = false
        steps = steps.concat([step])
        levelAnimation.stop()
        progress = 0
        levelAnimation.to = 1
        levelAnimation.start()
    }
    function pop() {
        if (steps.length === 0 || popping)
            return
        popping = true
        levelAnimation.stop()
        levelAnimation.to = 0
        levelAnimation.start()
    }
    function select(action) {
        root.close()
        Qt.callLater(action)
    }
    // Escape and back: one level at a time.
    function back() {
        if (steps.length > 0)
            pop()
        else
            close()
    }

    NumberAnimation {
        id: levelAnimation
        target: root
        property: "progress"
        duration: Theme.duration(260)
        easing.type: to === 1 ? Easing.OutCubic : Easing.InOutCubic
        onFinished: {
            if (root.popping && root.steps.length > 0) {
                root.popping = false
                root.steps = root.steps.slice(0, root.steps.length - 1)
                root.progress = 1
            }
        }
    }

    contentItem: Item {
        id: stack
        focus: true
        implicitWidth: {
            void root.measureTick
            let w = 0
            for (let i = 0; i < cards.count; ++i) {
                const c = cards.itemAt(i)
                if (c)
                    w = Math.max(w, c.width)
            }
            return w
        }
        implicitHeight: {
            void root.measureTick
            let h = 0
            for (let i = 0; i < cards.count; ++i) {
                const c = cards.itemAt(i)
                if (c)
                    h = Math.max(h, c.y + c.height)
            }
            return h
        }
        Keys.onEscapePressed: root.back()
        Keys.onBackPressed: root.back()

        // A press on a receding card (outside the active one) closes all.
        MouseArea {
            objectName: "popupOutside"
            anchors.fill: parent
            z: root.levels.length * 2 - 2
            enabled: root.levels.length > 1
            onPressed: root.close()
        }
        Repeater {
            id: cards
            model: root.levels.length
            delegate: PopupMenuCard {
                required property int index
                menu: root
                level: root.levels[index]
                depth: root.levels.length - 1 - index
                z: index * 2 + (depth === 0 ? 1 : 0)
                objectName: "popupLevel" + index
                onWidthChanged: root.measureTick += 1
                onHeightChanged: root.measureTick += 1
                Component.onCompleted: root.measureTick += 1
            }
        }
    }
}
