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
        function openMenu() {
            box.open()
            tryCompare(box.menu, "opened", true)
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
            mouseClick(off)
            wait(50)
            verify(box.menu.opened)
            compare(root.ranAlpha, 0)
            // An action runs once the menu has closed.
            mouseClick(row("alpha"))
            tryCompare(root, "ranAlpha", 1)
            compare(root.openWhenRan, false)
            tryCompare(box.menu, "visible", false)
        }

        function test_pressOutsideTheActiveCardClosesEverything() {
            openMenu()
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            mouseClick(root, 20, 560)
            tryCompare(box.menu, "visible", false)
            compare(box.menu.steps.length, 0)
            // Also a press on the visible part of a receding card.
            openMenu()
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            const under = findChild(box.menu.contentItem, "popupLevel0")
            mouseClick(under, 12, 12)
            tryCompare(box.menu, "visible", false)
            compare(root.ranAlpha, 0)
        }

        function test_sitsAtTheAnchorAndRunsNestedActions() {
            openMenu()
            compare(box.menu.x + box.menu.width, 740)
            compare(box.menu.y, 32)
            mouseClick(row("more"))
            tryCompare(box.menu.levels, "length", 2)
            const sub = findChild(box.menu.contentItem, "popupLevel1")
            verify(sub.width >= (row("beta").width > 0 ? 160 * 1.12 : 0))
            mouseClick(row("deep"))
            tryCompare(box.menu.levels, "length", 3)
            mouseClick(row("gamma"))
            tryCompare(root, "ranGamma", 1)
            tryCompare(box.menu, "visible", false)
        }
    }
}
