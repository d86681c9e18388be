import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

// The selector card drawn: a tap opens the sheet when there
// is something to choose, else the red subscription alert.
Item {
    id: page
    width: 600
    height: 400

    ApplicationWindow {
        id: window
        width: 600
        height: 400
        visible: true

        ProxySelectorCard {
            id: selector
            y: 20
            width: 400
        }
        ProxySelectorAlert {
            id: alert
            y: 100
            width: 400
            model: selector.model
        }
    }

    SignalSpy { id: openSpy; target: selector.model; signalName: "openSheetRequested" }

    TestCase {
        name: "SelectorCard"
        when: windowShown

        function test_selectorTap() {
            selector.model.setSnapshot({ currentGroups: [], groups: [], valid: false, message: "expired" })
            mouseClick(selector)
            compare(openSpy.count, 0)
            compare(selector.model.alertText, "expired")
            verify(alert.visible)
            // The alert's action (the store is on: the plans page is asked for) closes it.
            selector.model.alertAction()
            verify(!alert.visible)
            selector.model.setSnapshot({ currentGroups: [], groups: [], valid: true })
            mouseClick(selector)
            compare(openSpy.count, 1)
        }

    }
}
