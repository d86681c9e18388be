import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets

// The popup menu drawn: escape closes one level at a time, a disabled entry
// ignores taps, an action runs after the menu closed, a press outside the
// active card closes everything, and the menu sits at its anchor.
Item {
    id: root
    width: 800
    height: 600

    property int ranAlpha: 0
    property int ranGamma: 0
    property bool openWhenRan: false

    CommonPopupBox {
        id: box
        x: 700
        y: 40
        width: 40
        height: 40
        items: [
            { name: "alpha", label: "Alpha", action: function() { root.openWhenRan = box.menu.opened; root.ranAlpha += 1 } },
            { name: "off", label: "Disabled" },
            { name: "more", label: "More entries", items: [
                { name: "beta", label: "Beta" },
                { name: "deep", label: "Deeper", items: [
                    { name: "gamma", label: "Gamma", action: function() { root.ranGamma += 1 } }
                ] }
            ] }
        ]
        Rectangle { anchors.fill: parent; color: "grey" }
    }

    TestCase {
        name: "PopupMenu"
        when: windowShown

        function row(name) {
            const found = findChild(box.menu.contentItem, "popupRow_" + name)
            verify(found, name)
            return found
        }
        // A card is laid out on the frame after it is made: wait for it
        // before pressing its rows.
        function settled(level) {
            tryVerify(function() {
                const card = findChild(box.menu.contentItem, "popupLevel" + level)
                return card && card.height > 40 && box.menu.height >= card.y + card.height
            })
        }
        function openMenu() {
            box.open()
            tryCompare(box.menu, "opened", true)
            settled(0)
        }
        function cleanup() {
            box.menu.close()
            tryCompare(box.menu, "visible", false)
        }

        function test_escapeClosesOneLevelAtATime() {
            openMenu()
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            compare(box.menu.steps.length, 1)
            settled(1)
            mouseClick(row("deep"))
            tryCompare(box.menu.levels, "length", 3)
            keyClick(Qt.Key_Escape)
            tryCompare(box.menu.levels, "length", 2)
            verify(box.menu.opened)
            keyClick(Qt.Key_Escape)
            tryCompare(box.menu.levels, "length", 1)
            verify(box.menu.opened)
            keyClick(Qt.Key_Escape)
            tryCompare(box.menu, "visible", false)
        }

        function test_disabledEntryIgnoresTaps() {
            openMenu()
            const off = row("off")
            compare(off.contentOpacity, 0.3)
            compare(off.enabledEntry, false)
            const ran = root.ranAlpha
            mouseClick(off)
            verify(box.menu.opened)
            compare(root.ranAlpha, ran)
            // An action runs once the menu has closed.
            mouseClick(row("alpha"))
            tryCompare(root, "ranAlpha", ran + 1)
            compare(root.openWhenRan, false)
            tryCompare(box.menu, "visible", false)
        }

        function test_pressOutsideTheActiveCardClosesEverything() {
            openMenu()
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            mouseClick(root, 20, 560)
            tryCompare(box.menu, "visible", false)
            // Also a press on the visible part of a receding card; each
            // opening starts at the root level.
            openMenu()
            compare(box.menu.levels.length, 1)
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            settled(1)
            const under = findChild(box.menu.contentItem, "popupLevel0")
            const ran = root.ranAlpha
            mouseClick(under, 12, 12)
            tryCompare(box.menu, "visible", false)
            compare(root.ranAlpha, ran, "the receding card ignores the press")
        }

        function test_sitsAtTheAnchorAndRunsNestedActions() {
            openMenu()
            compare(box.menu.x + box.menu.width, 740)
            compare(box.menu.y, 32)
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            settled(1)
            const sub = findChild(box.menu.contentItem, "popupLevel1")
            const level0 = findChild(box.menu.contentItem, "popupLevel0")
            // Grown from the row: at least (row + 16) × 1.12, right edges aligned.
            verify(sub.width >= (level0.width - 16 + 16) * 1.12 - 1)
            compare(sub.x + sub.width, level0.x + level0.width)
            mouseClick(row("deep"))
            tryCompare(box.menu.levels, "length", 3)
            settled(2)
            mouseClick(row("gamma"))
            tryCompare(root, "ranGamma", 1)
            tryCompare(box.menu, "visible", false)
        }
    }
}
