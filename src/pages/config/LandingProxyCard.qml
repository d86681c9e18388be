import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// One chain proxy: link icon, title and protocol line, the "In use" chip
// and its menu; below, enable or disable across the card.
Rectangle {
    id: root

    property var entry: ({})
    property bool busy: false
    readonly property bool active: !!entry.active
    signal activate()
    signal edit()
    signal remove()

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: active ? 2 : 1
    border.color: active ? Theme.colors.primary : Theme.colors.outlineVariant

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 12
        Row {
            width: parent.width
            spacing: 12
            SvgIcon {
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                source: root.active ? "qrc:/qt/qml/Dravik/Widgets/icons/link.svg" : "qrc:/qt/qml/Dravik/Widgets/icons/link_off.svg"
                color: root.active ? Theme.colors.primary : Theme.colors.outline
            }
            Column {
                width: parent.width - 36 - tail.width - 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: root.entry.title || ""
                    font: Theme.titleSmall
                    color: root.active ? Theme.colors.primary : Theme.colors.onSurface
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: root.entry.subtitle || ""
                    font: Theme.bodySmall
                    color: Theme.colors.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            Row {
                id: tail
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Rectangle {
                    objectName: "inUseChip"
                    visible: root.active
                    anchors.verticalCenter: parent.verticalCenter
                    height: 24
                    width: inUse.implicitWidth + 16
                    radius: 8
                    color: Theme.colors.primaryContainer
                    Text {
                        id: inUse
                        anchors.centerIn: parent
                        text: L10n.landingProxyInUse
                        font: Theme.labelSmall
                        color: Theme.colors.onPrimaryContainer
                    }
                }
                CommonPopupBox {
                    id: menuBox
                    objectName: "entryMenu"
                    width: 40
                    height: 40
                    items: [
                        { name: "edit", label: L10n.edit, icon: "qrc:/qt/qml/Dravik/Widgets/icons/edit.svg", action: function() { root.edit() } },
                        { name: "delete", label: L10n.delete_, icon: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg", action: function() { root.remove() } }
                    ]
                    ToolButton {
                        objectName: "entryMenuButton"
                        anchors.fill: parent
                        icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/more_vert.svg"
                        icon.color: Theme.colors.onSurfaceVariant
                        onClicked: menuBox.open()
                    }
                }
            }
        }
        Button {
            id: toggle
            objectName: root.active ? "disableButton" : "enableButton"
            width: parent.width
            enabled: !root.busy
            text: root.active ? L10n.landingProxyDisable : L10n.landingProxyEnable
            onClicked: root.activate()
            background: Rectangle {
                radius: height / 2
                color: root.active ? "transparent" : Theme.colors.primary
                border.width: root.active ? 1 : 0
                border.color: Theme.colors.outline
                opacity: toggle.enabled ? 1 : 0.6
            }
            contentItem: Item {
                implicitHeight: 20
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    CommonBusyIndicator {
                        visible: root.busy
                        running: visible
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    SvgIcon {
                        visible: !root.busy
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        source: root.active ? "qrc:/qt/qml/Dravik/Widgets/icons/close.svg" : "qrc:/qt/qml/Dravik/Widgets/icons/rocket.svg"
                        color: root.active ? Theme.colors.primary : Theme.colors.onPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: toggle.text
                        font: Theme.labelLarge
                        color: root.active ? Theme.colors.primary : Theme.colors.onPrimary
                    }
                }
            }
        }
    }
}
