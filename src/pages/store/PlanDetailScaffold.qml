import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// The plan detail frame: "Plan detail" with the refresh action, the page below.
Page {
    id: root
    required property PlanDetailVM vm

    background: Rectangle { color: Theme.colors.surface }
    header: ToolBar {
        Material.background: Theme.colors.surface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            ToolButton {
                objectName: "planDetailBack"
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
                icon.color: Theme.colors.onSurface
                ToolTip.visible: hovered
                ToolTip.text: L10n.back
                onClicked: Overlays.safeNestedPop(root, undefined)
            }
            Label {
                Layout.fillWidth: true
                text: L10n.planDetail
                font: Theme.titleLarge
                color: Theme.colors.onSurface
            }
            ToolButton {
                objectName: "refreshAction"
                enabled: !root.vm.refreshing
                icon.source: "qrc:/qt/qml/Dravik/Store/icons/refresh.svg"
                icon.color: Theme.colors.onSurface
                ToolTip.visible: hovered
                ToolTip.text: L10n.refresh
                onClicked: root.vm.refresh()
                CommonBusyIndicator {
                    anchors.centerIn: parent
                    width: 20; height: 20
                    visible: root.vm.refreshing
                    running: visible
                }
            }
        }
    }
    PlanDetailPage {
        anchors.fill: parent
        vm: root.vm
    }
}
