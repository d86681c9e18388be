import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Connection

// The chains row of a connection's detail: the chips stay inside the row,
// wrap onto more runs when they do not fit, and each run ends at the
// row's right edge; a name longer than the room is cut to it.
Item {
    id: root
    width: 420
    height: 400

    Component {
        id: rowComponent
        DetailRow {
            width: 420
            label: "Proxy chains"
            showsChains: true
        }
    }

    TestCase {
        name: "DetailRow"
        when: windowShown

        function chipsOf(row) {
            const out = []
            for (let i = 0; ; ++i) {
                const chip = findChild(row, "chainChip_" + i)
                if (!chip)
                    return out
                out.push(chip)
            }
        }

        function test_chipsWrapInsideTheRowAlignedToTheEnd() {
            const chains = ["Auto select", "Los Angeles Premium Relay Node 01 over the long route", "Pick", "HK"]
            const row = createTemporaryObject(rowComponent, root, { chains: chains })
            verify(row)
            let chips = []
            tryVerify(function() { chips = chipsOf(row); return chips.length === 4 })
            const area = findChild(row, "chainChips")
            waitForRendering(row)
            const rights = {}
            for (let i = 0; i < chips.length; ++i) {
                const p = chips[i].mapToItem(row, 0, 0)
                verify(p.x >= 16, "chip " + i + " starts inside the row at " + p.x)
                verify(p.x + chips[i].width <= row.width - 16 + 0.5, "chip " + i + " ends inside the row at " + (p.x + chips[i].width))
                verify(p.y + chips[i].height <= row.height, "chip " + i + " inside the row's height")
                rights[p.y] = Math.max(rights[p.y] || 0, p.x + chips[i].width)
            }
            // Every run ends at the row's end, 16 in.
            const runs = Object.keys(rights)
            verify(runs.length >= 2, "the chips wrap onto " + runs.length + " runs")
            for (let r = 0; r < runs.length; ++r)
                fuzzyCompare(rights[runs[r]], row.width - 16, 0.5)
            // In chain order: left to right, then top to bottom.
            for (let i = 1; i < chips.length; ++i) {
                const a = chips[i - 1].mapToItem(row, 0, 0)
                const b = chips[i].mapToItem(row, 0, 0)
                verify(b.y > a.y || (b.y === a.y && b.x > a.x), "chip " + i + " follows chip " + (i - 1))
            }
            // The long name is cut to the room.
            compare(chips[1].width, area.width)
            grabImage(row).save("/tmp/detail-row-chips-quicktest.png")
        }
    }
}
