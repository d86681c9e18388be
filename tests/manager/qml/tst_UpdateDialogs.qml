import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Manager

// The update dialogs: a forced update offers no "Later" and no "Install
// later" and cannot be closed from outside; the downloading dialog shows the
// percentage or the error, and Cancel reaches its state.
Item {
    id: root
    width: 900
    height: 700

    UpdateDialogModel {
        id: forced
        version: "2.0"
        force: true
        path: "/tmp/updates/Dravik_2.0.dmg"
        previewProgress: 0.335
    }
    UpdateDialogModel { id: optional; version: "V3"; body: "" }

    UpdateDiscoverDialog { id: forcedDiscover; texts: forced }
    UpdateDiscoverDialog { id: optionalDiscover; texts: optional }
    UpdateCompletedDialog { id: forcedCompleted; texts: forced }
    UpdateDownloadingDialog { id: downloading; download: forced.preview }

    function findText(item, text) {
        if (item.text === text && item.visible)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "UpdateDialogs"
        when: windowShown

        function test_forcedOffersNoLater() {
            compare(forced.badge, "v2.0")
            compare(optional.badge, "V3")
            compare(optional.notes, "New version available")
            compare(forcedDiscover.closePolicy, Popup.NoAutoClose)
            verify(optionalDiscover.closePolicy !== Popup.NoAutoClose)
            forcedDiscover.open()
            optionalDiscover.open()
            forcedCompleted.open()
            wait(50)
            verify(findText(forcedDiscover.footer, "Later") === null)
            verify(findText(optionalDiscover.footer, "Later") !== null)
            verify(findText(forcedCompleted.contentItem, "Install later") === null)
            verify(findText(forcedCompleted.contentItem, "Downloaded Dravik_2.0.dmg") !== null)
            forcedDiscover.close(); optionalDiscover.close(); forcedCompleted.close()
        }

        function test_downloadingShowsPercentAndCancels() {
            var state = forced.preview
            compare(state.percent, 33)
            downloading.open()
            wait(50)
            verify(findText(downloading.contentItem, "33%") !== null)
            compare(downloading.closePolicy, Popup.NoAutoClose)
            var closed = false
            state.closeRequested.connect(function() { closed = true })
            mouseClick(findText(downloading.footer, "Cancel"))
            verify(closed)
        }
    }
}
