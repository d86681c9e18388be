import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Notice

// The notice bar: no room without text; the line moves while the dashboard
// is active, freezes where it is when it is not and continues from there;
// the same content after a reload does not restart it.
Item {
    id: root
    width: 600
    height: 200

    Component { id: barComponent; ScrollingNoticeBar { width: 600 } }

    TestCase {
        name: "ScrollingNoticeBar"
        when: windowShown

        function init() {
            panelFake.reset()
            hooks.setReducedMotion(false)
            hooks.setDashboardActive(false)
        }
        function cleanup() { hooks.setReducedMotion(true) }

        function openBar(listJson) {
            const notices = hooks.newNotices()
            // The bar reads the application's notices through the singleton.
            compare(NoticeHub.clientNotices, notices)
            const bar = createTemporaryObject(barComponent, root)
            compare(bar.notices, notices)
            bar.controller.appActive = true
            tryVerify(() => panelFake.pendingCount("fetchNotices") === 1)
            verify(panelFake.completeJsonText("fetchNotices", listJson))
            return { bar: bar, notices: notices }
        }

        function test_noRoomWithoutText() {
            const opened = openBar('[{"show": 1, "tags": ["Pelnox"], "content": "<p> </p>"}]')
            wait(50)
            compare(opened.bar.height, 0)
            verify(!opened.bar.visible)
        }

        function test_resumesAtItsOffsetAndSameContentKeepsMoving() {
            const content = '[{"show": 1, "tags": ["Pelnox"], "content": "<p>Weekend maintenance</p>"}]'
            const opened = openBar(content)
            const bar = opened.bar
            tryCompare(bar, "height", 44)
            const line = findChild(bar, "marqueeLine")
            verify(line)
            compare(line.phase, 0)
            verify(!line.animationRunning, "still while the dashboard is not active")

            bar.dashboardActive = true
            tryVerify(() => line.phase > 0.002)
            bar.dashboardActive = false
            tryVerify(() => !line.animationRunning)
            const frozen = line.phase
            wait(150)
            compare(line.phase, frozen)

            bar.dashboardActive = true
            tryVerify(() => line.phase > frozen + 0.001)
            // Continued, not started again from 0 (45 s per cycle: far below one cycle here).
            verify(line.phase < frozen + 0.05)

            const cycle = bar.controller.cycle
            hooks.refreshNotices(opened.notices)
            tryVerify(() => panelFake.pendingCount("fetchNotices") === 1)
            const before = line.phase
            verify(panelFake.completeJsonText("fetchNotices", content))
            wait(50)
            compare(bar.controller.cycle, cycle)
            verify(line.phase >= before)
            compare(bar.height, 44)
        }
    }
}
