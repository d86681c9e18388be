import QtQuick
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 600
    height: 500

    Component { id: loader; CommonCircleLoading {} }
    Component { id: nullStatus; NullStatus { width: 400; height: 400; label: "No data"; illustration: NullStatusIllustration.Logs } }
    Component { id: list; Rectangle { objectName: "list"; color: "red" } }
    Component {
        id: switcher
        NullStatusSwitcher { width: 400; height: 400; label: "Empty"; content: list }
    }

    TestCase {
        name: "LoaderEmpty"
        when: windowShown

        function test_loader_size_and_still_under_reduced_motion() {
            const unbounded = createTemporaryObject(loader, root)
            compare(unbounded.implicitWidth, 48)
            compare(unbounded.side, 48)
            const small = createTemporaryObject(loader, root, { width: 20, height: 30 })
            compare(small.side, 20)
            verify(!small.running)
            compare(small.shapeIndex, 0)
            compare(small.angle, 90)
            compare(small.color, Theme.colors.primary)
        }

        function test_loader_runs_and_can_be_destroyed_mid_step() {
            Theme.reducedMotion = false
            const running = loader.createObject(root)
            verify(running.running)
            wait(50)
            running.destroy()
            wait(50)
            Theme.reducedMotion = true
        }

        function test_empty_state_shows_at_once_under_reduced_motion() {
            const status = createTemporaryObject(nullStatus, root)
            const picture = findChild(status, "emptyIllustration")
            verify(picture !== null)
            compare(picture.illustration, NullStatusIllustration.Logs)
            compare(picture.parent.opacity, 1)
            // A quarter of the free height above the centre.
            verify(status.children[0].y < (status.height - status.children[0].height) / 2)
        }

        function test_switcher_swaps_without_animation() {
            const box = createTemporaryObject(switcher, root)
            verify(box.contentItem !== null)
            compare(box.nullStatus, null)
            box.isEmpty = true
            verify(box.nullStatus !== null)
            compare(box.contentItem, null)
            compare(findChild(box, "emptySlot").opacity, 1)
            compare(findChild(box, "emptySlot").scale, 1)
            box.isEmpty = false
            verify(box.contentItem !== null)
            compare(box.nullStatus, null)
        }
    }
}
