import QtQuick
import QtTest
import Dravik.Manager

// The column draws the model: newest card on top, four at most on the
// desktop and two in the mobile layout, and a hidden card leaves the column
// once its (instant) exit has run.
Item {
    id: root
    width: 800
    height: 600

    ToastModel { id: toasts }
    ToastModel { id: narrow; mobile: true }
    ToastColumn {
        id: column
        anchors.fill: parent
        toasts: toasts
        topOffset: 28
    }

    function cards() {
        var out = []
        var stack = [column]
        while (stack.length) {
            var item = stack.pop()
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.toastId !== undefined && child.shown)
                    out.push(child)
                stack.push(child)
            }
        }
        out.sort(function(a, b) { return a.mapToItem(root, 0, 0).y - b.mapToItem(root, 0, 0).y })
        return out
    }

    TestCase {
        name: "ToastColumn"
        when: windowShown

        function test_columnFollowsTheQueue() {
            for (var i = 1; i <= 5; ++i)
                toasts.message("toast " + i, 0)
            tryCompare(toasts, "visibleCount", 4)
            wait(50) // the column places its children on the next polish
            var shown = cards()
            compare(shown.length, 4)
            compare(shown[0].text, "toast 4")
            compare(shown[3].text, "toast 1")
            verify(shown[0].mapToItem(root, 0, 0).y >= 28 + 8)
            verify(Math.abs(shown[0].mapToItem(root, shown[0].width, 0).x - (root.width - 4)) < 1)

            // A swipe-away hides the card and lets the waiting one in.
            toasts.cancel(shown[0].toastId, true)
            tryCompare(toasts, "visibleCount", 4)
            wait(50)
            compare(cards()[0].text, "toast 5")
            tryVerify(function() { return toasts.rowCount() === 4 })
        }

        function test_mobileShowsTwo() {
            narrow.message("m1", 3)
            narrow.message("m2", 3)
            narrow.message("m3", 3)
            compare(narrow.visibleCount, 2)
            compare(narrow.rowCount(), 2)
        }
    }
}
