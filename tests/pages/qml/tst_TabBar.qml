import QtQuick
import QtTest
import Dravik.Manager

// The floating tab bar: the indicator sits on the selected cell (an index
// beyond the last item puts it on the last), an empty list shows the empty
// pill, tapping the selected cell does nothing.
Item {
    id: host
    width: 500
    height: 200

    ListModel {
        id: three
        ListElement { label: "dashboard"; icon: "qrc:/qt/qml/Dravik/Manager/icons/dashboard.svg"; text: "Home" }
        ListElement { label: "plans"; icon: "qrc:/qt/qml/Dravik/Manager/icons/plans.svg"; text: "Plans" }
        ListElement { label: "profile"; icon: "qrc:/qt/qml/Dravik/Manager/icons/profile.svg"; text: "My Profile" }
    }
    ListModel { id: none }

    IosLiquidTabBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: three
        currentIndex: 0
    }

    SignalSpy { id: taps; target: bar; signalName: "tapped" }

    TestCase {
        name: "TabBar"
        when: windowShown

        function indicator() { return findChild(bar, "tabIndicator") }
        function pill() { return findChild(bar, "tabBarPill") }

        function test_indicatorOnTheSelectedCell() {
            const cell = pill().width / 3
            compare(pill().width, 500 - 56)
            compare(pill().height, 56)
            bar.currentIndex = 1
            tryCompare(indicator(), "x", cell + (cell - 44) / 2)
            bar.currentIndex = 7 // beyond the last item
            tryCompare(indicator(), "x", 2 * cell + (cell - 44) / 2)
            compare(indicator().y, 6)
            compare(indicator().width, 44)
        }

        function test_tapsOtherCellsOnly() {
            bar.currentIndex = 0
            // Cells made anew (the empty-pill case swaps the model) are laid
            // out on the next polish: click only once they stand in their places.
            tryVerify(() => findChild(bar, "tab_profile").x > findChild(bar, "tab_dashboard").x)
            taps.clear()
            mouseClick(findChild(bar, "tab_dashboard"))
            compare(taps.count, 0)
            mouseClick(findChild(bar, "tab_profile"))
            compare(taps.count, 1)
            compare(taps.signalArguments[0][0], 2)
            compare(taps.signalArguments[0][1], "profile")
        }

        function test_emptyPill() {
            bar.model = none
            verify(pill().visible)
            compare(indicator().visible, false)
            bar.model = three
        }
    }
}
