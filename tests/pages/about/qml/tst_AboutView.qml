import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.About

// The about page: the version badge, the spinner while an update check runs
// and the hand-over of its answer, and the hidden gesture.
Item {
    id: root
    width: 500
    height: 700

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: pageComponent
        AboutView {}
    }

    TestCase {
        name: "AboutView"
        when: windowShown

        property var view: null

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inner = findNamed(item.contentItem, name)
                if (inner)
                    return inner
            }
            return null
        }

        function init() {
            Probe.reset()
            nav.push(pageComponent, {})
            tryVerify(function() { view = findNamed(nav, "aboutView"); return view !== null })
            waitForRendering(view)
        }

        function cleanup() {
            while (nav.topEntry)
                nav.back()
            tryVerify(function() { return findNamed(nav, "aboutView") === null })
        }

        function test_checkShowsTheSpinnerUntilAnswered() {
            compare(findNamed(view, "versionText").text, "V2.0.1")
            compare(findNamed(view, "descText").text, L10n.desc)
            const card = findNamed(view, "checkUpdateCard")
            const spinner = findNamed(card, "checkSpinner")
            verify(!spinner.visible)
            mouseClick(card)
            tryCompare(Probe, "asked", 1)
            verify(spinner.visible, "the spinner while the check runs")
            Probe.answerNoUpdate()
            tryCompare(Probe, "handled", 1)
            tryVerify(function() { return !spinner.visible })
        }

        function test_longPressThenSixTapsEnablesDeveloperMode() {
            const badge = findNamed(view, "versionGesture")
            const detector = view.model.detector
            mousePress(badge)
            tryVerify(function() { return detector.armed }, 3000, "the long press arms")
            mouseRelease(badge)
            for (let i = 0; i < 6; ++i) {
                Probe.advance(600)
                mouseClick(badge)
            }
            verify(Probe.developerMode())
            compare(Probe.toasts, [L10n.developerModeEnableTip])
        }
    }
}
