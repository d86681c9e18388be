import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Proxies

// Proxy cards drawn in a two-column grid: the chip's looks, the check icon
// of the selected card, a tap moving the selection, a bolt tap starting a test.
Item {
    id: root
    width: 420
    height: 300

    Rectangle { anchors.fill: parent; color: Theme.colors.surface }
    Grid {
        id: grid
        x: 10
        y: 10
        columns: 2
        spacing: 10
        Repeater {
            model: ["HK 01", "JP 02", "US 03", "SG 04", "TW 05"]
            delegate: ProxyCard {
                required property string modelData
                width: 195
                height: 76
                groupName: "Pick"
                proxyName: modelData
                groupType: 0
            }
        }
    }

    Component {
        id: lonelyCard
        ProxyCard {
            width: 195
            height: 76
            groupName: "Pick"
            groupType: 0
        }
    }
    TextMetrics { id: metrics }

    TestCase {
        name: "ProxyCard"
        when: windowShown

        function card(name) {
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === "proxyCard_" + name)
                    return grid.children[i]
            return null
        }

        // The name breaks between words: "Los Angeles" in a room that holds
        // "Los Angel" takes two lines, "Los" and "Angeles", never "Los Angel"
        // and "es"; a longer name stops at two lines with an ellipsis.
        function test_names_wrap_at_word_breaks() {
            const card = createTemporaryObject(lonelyCard, root, { x: 10, y: 180, proxyName: "Los Angeles" })
            const name = findChild(card, "proxyName")
            verify(name)
            metrics.font = name.font
            metrics.text = "Los Angel"
            const room = metrics.advanceWidth + 2
            card.width += room - name.width
            fuzzyCompare(name.width, room, 0.5)
            metrics.text = "Angeles"
            const angeles = metrics.advanceWidth
            tryCompare(name, "lineCount", 2)
            verify(name.contentWidth <= angeles + 1, "widest line " + name.contentWidth + ", \"Angeles\" " + angeles)
            verify(!name.truncated)

            card.proxyName = "Los Angeles Premium Relay Node 01"
            tryCompare(name, "lineCount", 2)
            verify(name.truncated, "the rest is cut with an ellipsis")
            grabImage(root).save("/tmp/proxy-card-wrap-quicktest.png")
        }

        function test_chips_selection_and_test() {
            compare(card("HK 01").model.chipText, "88 ms")
            compare(card("JP 02").model.chipText, "640 ms")
            compare(card("US 03").model.chipText, "Timeout")
            compare(card("SG 04").model.chipKind, 1)
            compare(card("TW 05").model.chipKind, 0)
            verify(card("HK 01").model.checkIcon)
            grabImage(root).save("/tmp/proxy-cards-quicktest.png")

            mouseClick(card("JP 02"), 40, 20)
            tryVerify(function() { return card("JP 02").model.selected })
            verify(!card("HK 01").model.selected)

            const chip = findChild(card("SG 04"), "delayChip")
            verify(chip)
            mouseClick(chip)
            tryVerify(function() { return card("SG 04").model.chipKind === 0 })
        }
    }
}
