import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Tools

// The tools page: developer mode turned on elsewhere adds its row above
// "About" without reopening the page; no "More" entries: the page starts
// with the settings.
Item {
    id: root
    width: 400
    height: 800

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: toolsPage
        ToolsView {}
    }

    TestCase {
        name: "ToolsView"
        when: windowShown

        function test_developer_row_follows_the_setting() {
            Probe.setDeveloperMode(false)
            nav.push(toolsPage, {})
            let view = null
            tryVerify(function() { view = findChild(nav, "toolsView"); return view !== null })
            const developer = findChild(view, "developerRow")
            const about = findChild(view, "aboutRow")
            verify(developer !== null)
            compare(findChild(view, "moreSection").visible, false)
            // The developer page is not part of this build: hidden either way.
            compare(developer.visible, false)
            Probe.setDeveloperMode(true)
            compare(developer.shown, true)
            compare(developer.visible, developer.url !== "")
            Probe.setDeveloperMode(false)
            compare(developer.shown, false)
            compare(developer.visible, false)
            // The theme row opens a page of this build.
            verify(findChild(view, "themeRow").visible)
            compare(findChild(view, "languageRow").subtitle, "Default")
            nav.back()
        }
    }
}
