import QtQuick
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 600
    height: 500

    Component { id: loader; CommonCircleLoading {} }
    Component {
        id: busyOnWhite
        Rectangle {
            property alias indicator: busy
            width: 40; height: 40; color: "white"
            CommonBusyIndicator { id: busy; anchors.fill: parent }
        }
    }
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

        // Pixels of the stroke colour in the indicator's square.
        function strokePixels(box, colour) {
            const image = grabImage(box)
            let count = 0
            for (let y = 0; y < box.height; ++y)
                for (let x = 0; x < box.width; ++x) {
                    const p = image.pixel(x, y)
                    if (Math.abs(p.r - colour.r) < 0.08 && Math.abs(p.g - colour.g) < 0.08 && Math.abs(p.b - colour.b) < 0.08)
                        ++count
                }
            return count
        }

        // The software back end (these tests' renderer) draws the kit's
        // indicator: a still three-quarter arc under reduced motion, in the
        // theme's primary unless coloured, nothing once it stops running.
        function test_busy_indicator_draws_with_the_software_renderer() {
            const box = createTemporaryObject(busyOnWhite, root)
            const busy = box.indicator
            verify(busy.running)
            verify(!busy.animating)
            compare(busy.color, Theme.colors.primary)
            waitForRendering(box)
            const arc = strokePixels(box, Theme.colors.primary)
            // A 270 degree arc of stroke 3.3 on a 36.7 circle: about 290 pixels.
            verify(arc > 150, "stroke pixels: " + arc)
            verify(arc < 600, "stroke pixels: " + arc)
            busy.color = "#00a000"
            waitForRendering(box)
            verify(strokePixels(box, Qt.color("#00a000")) > 150)
            busy.running = false
            waitForRendering(box)
            compare(strokePixels(box, Qt.color("#00a000")), 0)
        }

        function test_busy_indicator_moves_only_with_motion_allowed() {
            const box = createTemporaryObject(busyOnWhite, root)
            verify(!box.indicator.animating)
            Theme.reducedMotion = false
            verify(box.indicator.animating)
            box.indicator.running = false
            verify(!box.indicator.animating)
            box.indicator.running = true
            verify(box.indicator.animating)
            box.visible = false
            verify(!box.indicator.animating)
            Theme.reducedMotion = true
        }

        SignalSpy { id: frames; signalName: "frameSwapped" }

        // Moving, the indicator keeps frames coming; stopped, hidden (itself
        // or a parent) or still under reduced motion it asks for none, so a
        // page with an idle indicator costs no rendering.
        function test_busy_indicator_asks_for_frames_only_while_moving() {
            const box = createTemporaryObject(busyOnWhite, root)
            const busy = box.indicator
            frames.target = root.Window.window
            const stops = [
                { name: "stopped", stop: () => { busy.running = false }, go: () => { busy.running = true } },
                { name: "hidden", stop: () => { busy.visible = false }, go: () => { busy.visible = true } },
                { name: "parent hidden", stop: () => { box.visible = false }, go: () => { box.visible = true } },
                { name: "reduced motion", stop: () => { Theme.reducedMotion = true }, go: () => { Theme.reducedMotion = false } },
            ]
            try {
                Theme.reducedMotion = false
                for (const s of stops) {
                    frames.clear()
                    tryVerify(() => frames.count >= 3, 2000, s.name + ": frames while moving")
                    s.stop()
                    verify(!busy.animating, s.name)
                    // The frame that shows the stop, then none.
                    wait(100)
                    frames.clear()
                    wait(300)
                    compare(frames.count, 0, s.name + ": frames while idle")
                    s.go()
                    verify(busy.animating, s.name)
                }
            } finally {
                Theme.reducedMotion = true
            }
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
