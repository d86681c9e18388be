import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Manager

// The update dialogs in the kit's dialog frame: a forced update offers no
// "Later" and no "Install later"; the titles wrap instead of being cut; the
// downloading dialog shows the percentage or the error, and Cancel reaches
// its state; each choice comes out as the dialog's answer.
Item {
    id: root
    width: 700
    height: 700

    UpdateDialogModel {
        id: forced
        version: "2.0"
        force: true
        path: "/tmp/updates/Dravik_2.0.dmg"
    }
    UpdateDialogModel { id: optional; version: "V3"; body: "" }

    Column {
        UpdateDiscoverDialog { id: forcedDiscover; texts: forced }
        UpdateDiscoverDialog { id: optionalDiscover; texts: optional }
    }
    UpdateCompletedDialog { id: forcedCompleted; x: 350; texts: forced }
    UpdateDownloadingDialog { id: downloading; x: 350; y: 400; download: previewDownload }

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

    SignalSpy { id: chosenSpy; target: optionalDiscover; signalName: "chosen" }

    TestCase {
        name: "UpdateDialogs"
        when: windowShown

        function test_forcedOffersNoLater() {
            compare(forced.badge, "v2.0")
            compare(optional.badge, "V3")
            compare(optional.notes, "New version available")
            verify(findText(forcedDiscover, "Later") === null)
            verify(findText(optionalDiscover, "Later") !== null)
            verify(findText(forcedCompleted, "Install later") === null)
            verify(findText(forcedCompleted, "Downloaded Dravik_2.0.dmg") !== null)
            verify(findText(forcedCompleted, "Exit and install") !== null)
            verify(findText(forcedCompleted, "Open containing folder") !== null)
        }

        function test_titlesWrapInsteadOfBeingCut() {
            for (const dialog of [forcedDiscover, forcedCompleted, downloading]) {
                const title = findText(dialog, dialog.title)
                verify(title !== null, dialog.title)
                compare(title.wrapMode, Text.Wrap)
                verify(!title.truncated, dialog.title)
                verify(title.x + title.width <= dialog.width, dialog.title)
            }
        }

        function test_choicesAreTheAnswers() {
            chosenSpy.clear()
            mouseClick(findText(optionalDiscover, "Later"))
            compare(chosenSpy.count, 1)
            compare(chosenSpy.signalArguments[0][0], "later")
            mouseClick(findText(optionalDiscover, "Update"))
            compare(chosenSpy.signalArguments[1][0], "update")
        }

        function test_downloadingShowsPercentAndCancels() {
            var state = previewDownload
            compare(state.percent, 33)
            verify(findText(downloading, "33%") !== null)
            var closed = false
            state.closeRequested.connect(function() { closed = true })
            mouseClick(findText(downloading, "Cancel"))
            verify(closed)
        }
    }
}
