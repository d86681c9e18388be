import QtQuick
import QtTest
import Dravik.Widgets

// A tap on a sheet's tap target stays on the sheet: the page under it (its
// own tap targets and mouse areas) never hears it.
Item {
    id: root
    width: 1000
    height: 700

    property int pageTaps: 0
    property int pageClicks: 0
    property int sheetTaps: 0

    Item {
        id: backdrop
        anchors.fill: parent
        TvInkTarget { anchors.fill: parent; onTapped: root.pageTaps += 1 }
        MouseArea { anchors.fill: parent; onClicked: root.pageClicks += 1 }
    }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }

    Component {
        id: scrollingContent
        Flickable {
            property int taps: 0
            contentHeight: 2000
            Column {
                width: parent.width
                Repeater {
                    model: 20
                    TvInkTarget { width: parent.width; height: 80; onTapped: parent.parent.parent.taps += 1 }
                }
            }
        }
    }
    Component {
        id: sheetContent
        Item {
            TvInkTarget {
                objectName: "sheetTarget"
                width: parent.width
                height: 80
                onTapped: root.sheetTaps += 1
            }
        }
    }

    TestCase {
        name: "SheetTaps"
        when: windowShown

        function cleanup() {
            while (nav.topEntry)
                nav.topEntry.dismiss(true)
            nav.viewWidth = undefined
            tryCompare(nav, "count", 0)
            root.pageTaps = 0
            root.pageClicks = 0
            root.sheetTaps = 0
        }

        function test_tapOnASideSheetStaysOnIt() {
            nav.viewWidth = 1000
            const entry = nav.openExtend(sheetContent, {}, 450)
            compare(entry.kind, OverlayKind.SideSheet)
            waitForRendering(root)
            const frame = entry.surface.frame
            // On the sheet's target, then on the sheet's empty part.
            mouseClick(root, frame.x + frame.width / 2, 40)
            mouseClick(root, frame.x + frame.width / 2, 400)
            compare(root.sheetTaps, 1)
            compare(root.pageTaps, 0)
            compare(root.pageClicks, 0)
            verify(nav.topEntry === entry)
        }

        function test_dragOnATargetInASheetScrolls() {
            nav.viewWidth = 1000
            const entry = nav.openExtend(scrollingContent, {}, 450)
            waitForRendering(root)
            const frame = entry.surface.frame
            const list = entry.surface.content
            mouseClick(root, frame.x + 200, 300)
            compare(list.taps, 1)
            mouseDrag(root, frame.x + 200, 500, 0, -200)
            tryVerify(() => !list.moving)
            verify(list.contentY > 50)
            compare(list.taps, 1)
            compare(root.pageTaps, 0)
            compare(root.pageClicks, 0)
        }

        function test_tapOnAPushedPageStaysOnIt() {
            nav.viewWidth = 500
            root.width = 500
            const entry = nav.push(sheetContent, {})
            waitForRendering(root)
            mouseClick(root, 250, 40)
            mouseClick(root, 250, 400)
            compare(root.pageTaps, 0)
            compare(root.pageClicks, 0)
            root.width = 1000
        }
    }
}
