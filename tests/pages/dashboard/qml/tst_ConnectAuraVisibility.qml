import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

// The aura moves only while it can be seen: a hidden window, a minimised
// one or a hidden button stop its animation (nothing ticks), and showing
// them again starts it again. Motion is on here (the other tests reduce it).
Item {
    id: root
    width: 100
    height: 100

    Window {
        id: win
        width: 400
        height: 400
        visible: false
        ConnectButton {
            id: button
            anchors.centerIn: parent
        }
    }

    TestCase {
        name: "ConnectAuraVisibility"
        when: windowShown

        function auraIn(item) {
            if (item.hasOwnProperty("ringRadius") && item.hasOwnProperty("t"))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = auraIn(item.children[i])
                if (found)
                    return found
            }
            return null
        }

        function init() {
            Theme.reducedMotion = false
        }

        function cleanup() {
            button.visible = true
            win.hide()
            Theme.reducedMotion = true
        }

        // Still at rest: t back at 0 and staying there.
        function verifyStill(aura, why) {
            tryCompare(aura, "t", 0, 2000, why)
            wait(250)
            compare(aura.t, 0, why)
        }

        function verifyMoving(aura, why) {
            tryVerify(() => aura.t > 0, 3000, why)
            const seen = aura.t
            tryVerify(() => aura.t !== seen, 3000, why)
        }

        function test_movesOnlyWhileSeen() {
            const aura = auraIn(button)
            verify(aura !== null)
            verify(Dashboard.animate)
            verifyStill(aura, "never shown")

            win.show()
            verifyMoving(aura, "shown")

            win.hide()
            verifyStill(aura, "window hidden")
            win.show()
            verifyMoving(aura, "shown again")

            button.visible = false
            verifyStill(aura, "button hidden")
            button.visible = true
            verifyMoving(aura, "button shown again")

            win.showMinimized()
            if (win.visibility === Window.Minimized) {
                verifyStill(aura, "minimised")
                win.showNormal()
                verifyMoving(aura, "restored")
            }
        }

        function test_reducedMotionStandsStill() {
            const aura = auraIn(button)
            win.show()
            verifyMoving(aura, "shown")
            Theme.reducedMotion = true
            verifyStill(aura, "reduced motion")
        }
    }
}
