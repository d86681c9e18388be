import QtQuick
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 400
    height: 600

    MasonryGrid {
        id: grid
        width: 400
        crossAxisCount: 4
        crossAxisSpacing: 8
        mainAxisSpacing: 8
        Rectangle { id: wide; GridItem.crossAxisCellCount: 2; implicitHeight: 50 }
        Rectangle { id: cell; GridItem.mainAxisCellCount: 1 }
        Rectangle { id: tall; implicitHeight: 120 }
        Rectangle { id: below; GridItem.crossAxisCellCount: 9; implicitHeight: 10 }
    }

    MasonryGrid {
        id: preview
        y: 300
        width: 72
        height: 72
        crossAxisCount: 2
        Rectangle { id: left; GridItem.mainAxisCellCount: 2 }
        Rectangle { id: topRight; GridItem.mainAxisCellCount: 1 }
        Rectangle { id: bottomRight; GridItem.mainAxisCellCount: 1 }
    }

    TestCase {
        name: "MasonryGrid"
        when: windowShown

        function test_sizes_and_places() {
            tall.implicitHeight = 120
            waitForItemPolished(grid)
            compare(wide.width, 196)
            compare(cell.height, 94)
            compare(cell.x, 204)
            compare(tall.x, 306)
            // A span wider than the grid takes the whole width, below the tallest.
            compare(below.width, 400)
            compare(below.y, 128)
            compare(grid.implicitHeight, 138)
        }

        function test_colour_preview_halves() {
            waitForItemPolished(preview)
            compare(left.x, 0)
            compare(left.width, 36)
            compare(left.height, 72)
            compare(topRight.x, 36)
            compare(topRight.y, 0)
            compare(bottomRight.x, 36)
            compare(bottomRight.y, 36)
        }

        function test_relayout_on_change() {
            tall.implicitHeight = 20
            waitForItemPolished(grid)
            compare(below.y, 102)
            tall.implicitHeight = 120
        }
    }
}
