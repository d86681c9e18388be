import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: floating
        FloatingScrollbar {
            id: bar
            width: 400
            height: 300
            flickable: list
            reversed: false
            label: function(f) { return Math.round(f * 100) + "%" }
            Flickable {
                id: list
                anchors.fill: parent
                contentHeight: bar.contentSize
                Rectangle { width: 400; height: list.contentHeight; color: "grey" }
            }
            property real contentSize: 3000
        }
    }
    Component {
        id: follower
        ScrollToEndBox {
            id: box
            width: 200
            height: 100
            flickable: list
            Flickable {
                id: list
                anchors.fill: parent
                contentHeight: box.dataSource.length * 20
            }
        }
    }
    Component {
        id: clamped
        Flickable {
            id: list
            width: 200
            height: 100
            contentHeight: 400
            property NextClampingScrollPhysics physics: NextClampingScrollPhysics { target: list }
        }
    }
    Component { id: textCard; SettingTextCard { width: 200; label: "Text" } }
    Component {
        id: scrollBar
        CommonScrollBar {}
    }

    TestCase {
        name: "Scrolling"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_pill_shows_while_dragging_and_names_the_position() {
            const bar = createTemporaryObject(floating, root)
            const pill = findNamed(bar, "scrollbarHintPill")
            verify(!pill.visible)
            bar.shown = true // as at the first drag
            verify(pill.visible)
            compare(pill.label, "0%")
            bar.flickable.contentY = 2700 / 2
            compare(pill.label, "50%")
            // Inside the view, above the bottom inset.
            verify(pill.y >= 0)
            verify(pill.y + pill.height <= bar.height - bar.bottomInset - 8 + 0.5)
            compare(pill.x, bar.width - 12 - pill.width)
            // Ended scrolling hides it after 500 ms.
            bar.scheduleHide()
            verify(pill.visible)
            tryCompare(pill, "visible", false, 2000)
        }

        function test_no_pill_when_the_list_cannot_scroll() {
            const bar = createTemporaryObject(floating, root, { contentSize: 100 })
            bar.shown = true
            verify(!findNamed(bar, "scrollbarHintPill").visible)
        }

        function test_scroll_bar_rules() {
            const vertical = createTemporaryObject(scrollBar, root, { orientation: Qt.Vertical })
            verify(vertical.visible) // desktop platform
            const horizontal = createTemporaryObject(scrollBar, root, { orientation: Qt.Horizontal })
            verify(!horizontal.visible)
            const hidden = createTemporaryObject(scrollBar, root, { orientation: Qt.Vertical, rule: ScrollBarRule.Hidden })
            verify(!hidden.visible)
            compare(vertical.contentItem.radius, 3)
            compare(vertical.contentItem.implicitWidth, 6)
        }

        // A thumb kept shown (an always-on bar, as a fading pane keeps it)
        // brings no track; nor does the bar once it is no longer always on.
        function test_no_track_without_the_pointer() {
            const bar = createTemporaryObject(scrollBar, root, { orientation: Qt.Vertical, size: 0.5, policy: ScrollBar.AlwaysOn })
            compare(bar.background.implicitWidth, 16)
            verify(!bar.background.visible)
            bar.policy = ScrollBar.AsNeeded
            verify(!bar.background.visible)
            wait(100)
            verify(!bar.background.visible)
        }

        function test_follows_the_end_only_while_on() {
            const box = createTemporaryObject(follower, root)
            box.dataSource = [1, 2, 3, 4, 5, 6, 7, 8]
            // Reduced motion: the jump is at once (after the frame).
            tryCompare(box.flickable, "contentY", 60)
            box.dataSource = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11]
            tryCompare(box.flickable, "contentY", 100)
            // Following off: new data leaves the position alone.
            box.followEnd = false
            box.flickable.contentY = 0
            box.dataSource = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]
            wait(50)
            compare(box.flickable.contentY, 0)
            // Switched on again: it goes to the end at once.
            box.followEnd = true
            tryCompare(box.flickable, "contentY", 140)
        }

        function test_same_length_same_last_entry_is_no_new_data() {
            const box = createTemporaryObject(follower, root)
            box.dataSource = [1, 2, 3, 4, 5, 6, 7, 8]
            tryCompare(box.flickable, "contentY", 60)
            box.flickable.contentY = 10
            box.dataSource = [9, 9, 9, 9, 9, 9, 9, 8]
            wait(50)
            compare(box.flickable.contentY, 10)
        }

        function test_drag_shows_the_pill() {
            const bar = createTemporaryObject(floating, root)
            verify(!bar.shown)
            mousePress(bar.flickable, 200, 250)
            for (let y = 240; y >= 100; y -= 10)
                mouseMove(bar.flickable, 200, y)
            tryVerify(() => bar.shown)
            mouseRelease(bar.flickable, 200, 100)
            tryVerify(() => !bar.shown, 3000)
        }

        function test_follow_jumps_when_the_list_grew_meanwhile() {
            const box = createTemporaryObject(follower, root)
            Theme.reducedMotion = false
            box.dataSource = [1, 2, 3, 4, 5, 6, 7, 8]
            wait(30) // the 200 ms follow has started
            box.dataSource = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]
            tryCompare(box.flickable, "contentY", 140, 2000)
            Theme.reducedMotion = true
        }

        function test_clamping_puts_an_overscrolled_list_back_at_once() {
            const list = createTemporaryObject(clamped, root)
            compare(list.boundsBehavior, Flickable.StopAtBounds)
            list.contentY = 380 // beyond the end (300)
            list.physics.settle()
            compare(list.contentY, 300)
            list.contentY = -40
            list.physics.settle()
            compare(list.contentY, 0)
            list.contentY = 120 // in range: left alone
            list.physics.settle()
            compare(list.contentY, 120)
        }

        function test_setting_text_card() {
            const card = createTemporaryObject(textCard, root, { isSelected: true })
            const clicks = createTemporaryObject(spy, root, { target: card, signalName: "clicked" })
            mouseClick(card)
            compare(clicks.count, 1)
            compare(card.type, CardType.Plain)
            compare(card.look.background, Theme.colors.secondaryContainer)
        }

        function test_reduced_motion_zero_durations() {
            verify(Theme.reducedMotion)
            compare(Theme.duration(ScrollRules.followDuration), 0)
            compare(ScrollRules.hideDelay, 500)
        }
    }
    Component { id: spy; SignalSpy {} }
}
