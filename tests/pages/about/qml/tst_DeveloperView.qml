import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.About

// The developer page: its switches write the settings, the message test sends
// four toasts, and the logs test keeps the log at 5000 lines.
Item {
    id: root
    width: 500
    height: 800

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: pageComponent
        DeveloperView {}
    }

    TestCase {
        name: "DeveloperView"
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
            tryVerify(function() { view = findNamed(nav, "developerView"); return view !== null })
            waitForRendering(view)
        }

        function cleanup() {
            while (nav.topEntry)
                nav.back()
            tryVerify(function() { return findNamed(nav, "developerView") === null })
        }

        function test_switchesWriteTheSettings() {
            const mode = findNamed(view, "developerModeRow")
            const logcat = findNamed(view, "logcatRow")
            verify(!mode.isOn)
            mouseClick(mode)
            tryVerify(function() { return Probe.developerMode() })
            tryVerify(function() { return mode.isOn })
            mouseClick(logcat)
            tryVerify(function() { return Probe.openLogs() })
            mouseClick(logcat)
            tryVerify(function() { return !Probe.openLogs() })
            verify(Probe.developerMode(), "the other switch stays")
        }

        function test_messageTestSendsFourToasts() {
            mouseClick(findNamed(view, "messageTestRow"))
            compare(Probe.toasts.length, 4)
            compare(Probe.toasts[0], "info: " + L10n.messageTestTip)
            compare(Probe.toasts[3], "error: " + L10n.messageTestTip)
        }

        function test_logsTestKeepsFiveThousandLines() {
            const row = findNamed(view, "logsTestRow")
            mouseClick(row)
            verify(Probe.logCount() >= 1000)
            for (let i = 0; i < 5; ++i)
                mouseClick(row)
            compare(Probe.logCount(), 5000)
            verify(Probe.lastLog().indexOf("[999]") === 0, Probe.lastLog())
        }
    }
}
