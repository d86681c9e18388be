import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

// The cards as drawn: the campus switch asks first and follows the state;
// the selector card opens its sheet or its alert; the sheet's actions and
// message bar follow the sheet model.
Item {
    id: page
    width: 600
    height: 700

    ApplicationWindow {
        id: window
        width: 600
        height: 700
        visible: true

        CampusNetworkCard {
            id: campus
            width: 260
        }
        ProxySelectorSheet {
            id: sheet
        }
    }


    TestCase {
        name: "CampusCardAndSheet"
        when: windowShown

        function test_campusSwitchConfirmsFirst() {
            compare(campus.controller.switchOn, false)
            campus.controller.toggle(true)
            tryCompare(campus.controller, "confirmOpen", true)
            campus.controller.answerConfirm(false)
            tryCompare(campus.controller, "confirmOpen", false)
            compare(campus.controller.switchOn, false)
            campus.controller.toggle(true)
            campus.controller.answerConfirm(true)
            tryCompare(campus.controller, "switchOn", true)
            verify(campus.controller.alertText.length > 0)
        }

        function test_operatorChip() {
            campus.controller.previewState(false, 0)
            compare(campus.controller.chipVisible, false)
            campus.controller.openOperatorPicker()
            tryCompare(campus.controller, "pickerOpen", true)
            campus.controller.answerPicker(1)
            tryCompare(campus.controller, "chipVisible", true)
            compare(campus.controller.chipLabel, L10n.campusOperatorTelecom)
        }

        function test_sheetMessagesAndClose() {
            sheet.model.groups = [{ name: "GLOBAL", now: "A", proxies: [{ name: "A", delay: 10 }] }]
            sheet.open()
            tryCompare(sheet, "opened", true)
            compare(sheet.model.compact, false)
            sheet.model.setMessage("working", 3)
            compare(sheet.model.messageVisible, true)
            sheet.model.close()
            tryCompare(sheet, "visible", false)
            sheet.model.setMessage("late", 2) // dropped once closed
            compare(sheet.model.messageText, "working")
        }
    }
}
