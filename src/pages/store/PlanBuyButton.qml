import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Store

// The card's Buy button: follows only its own plan's loading mark.
Rectangle {
    id: root
    objectName: "buyButton"
    required property PlansVM vm
    required property int planId
    // Not sold out and an option chosen.
    property bool available: true
    property bool loading: vm ? vm.isPlanLoading(planId) : false
    readonly property bool active: available && !loading
    signal clicked()

    onPlanIdChanged: loading = vm ? vm.isPlanLoading(planId) : false
    Connections {
        target: root.vm
        function onPlanLoadingChanged(id, isLoading) {
            if (id === root.planId && root.loading !== isLoading)
                root.loading = isLoading
        }
    }

    implicitHeight: 42
    radius: 10
    color: root.available ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.12)

    CommonBusyIndicator {
        objectName: "buySpinner"
        anchors.centerIn: parent
        width: 24; height: 24
        visible: root.loading
        running: visible
        color: Theme.colors.onPrimary
    }
    Row {
        anchors.centerIn: parent
        spacing: 6
        visible: !root.loading
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            source: "qrc:/qt/qml/Dravik/Store/icons/cart.svg"
            color: root.available ? Theme.colors.onPrimary : Theme.alpha(Theme.colors.onSurface, 0.38)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.buy
            font.pixelSize: 15
            font.weight: Font.Bold
            color: root.available ? Theme.colors.onPrimary : Theme.alpha(Theme.colors.onSurface, 0.38)
        }
    }
    TapHandler {
        enabled: root.active
        onTapped: root.clicked()
    }
}
