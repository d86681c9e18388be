import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Config

Item {
    id: root
    width: 700
    height: 720

    Navigator {
        id: nav
        anchors.fill: parent
        root: true
    }

    TestCase {
        name: "PortDialog"
        when: windowShown

        function findByName(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByName(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function openDialog() {
            const entry = nav.openDialog("qrc:/qt/qml/Dravik/Config/PortDialog.qml", {})
            tryVerify(() => findByName(root, "portDialog") !== null)
            return entry
        }
        function cleanup() {
            for (let i = 0; i < 5 && nav.count > 0; ++i)
                nav.back()
            tryCompare(nav, "count", 0)
            cells.reset()
        }

        function test_collapsedSubmitWithABadHiddenFieldExpandsAndShowsIt() {
            cells.setSocksPort(7892) // the hidden socks port takes the mixed port's value
            openDialog()
            const dialog = findByName(root, "portDialog")
            verify(!dialog.expanded)
            compare(findByName(dialog, "morePorts").height, 0)
            mouseClick(findByName(dialog, "submitButton"))
            tryVerify(() => dialog.expanded)
            tryCompare(findByName(dialog, "portError2"), "text", L10n.portConflictTip)
            verify(findByName(dialog, "portError2").visible)
            compare(findByName(dialog, "portError0").text, L10n.portConflictTip)
            verify(findByName(dialog, "morePorts").height > 0)
            compare(cells.ports(), [7892, 0, 7892, 0, 0])
            compare(nav.count, 1)
        }

        function test_aValidSubmitWritesAllFivePortsAndCloses() {
            openDialog()
            const dialog = findByName(root, "portDialog")
            mouseClick(findByName(dialog, "expandButton"))
            tryVerify(() => dialog.expanded)
            const socks = findByName(dialog, "portField2")
            socks.forceActiveFocus()
            socks.selectAll()
            keyClick(Qt.Key_1); keyClick(Qt.Key_0); keyClick(Qt.Key_8); keyClick(Qt.Key_0)
            keyClick(Qt.Key_A) // letters cannot be typed
            keyClick(Qt.Key_Return)
            tryCompare(nav, "count", 0)
            compare(cells.ports(), [7892, 0, 1080, 0, 0])
        }

        function test_typingAConflictShowsItUnderTheShownField() {
            cells.setSocksPort(1080)
            openDialog()
            const dialog = findByName(root, "portDialog")
            const mixed = findByName(dialog, "portField0")
            mixed.forceActiveFocus()
            mixed.selectAll()
            keyClick(Qt.Key_1); keyClick(Qt.Key_0); keyClick(Qt.Key_8); keyClick(Qt.Key_0)
            tryCompare(findByName(dialog, "portError0"), "text", L10n.portConflictTip)
            verify(!dialog.expanded)
        }
    }
}
