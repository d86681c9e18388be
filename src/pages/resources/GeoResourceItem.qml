import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Resources

// One geo data file: its name, the size and age chips when the file exists,
// and, when it has a download address, a slot that shows a spinner while the
// file is being updated and otherwise the menu (Edit, Sync).
Item {
    id: root

    required property int index
    required property string name
    required property bool hasFile
    required property string sizeText
    required property string ageText
    required property bool hasUrl
    required property bool updating
    property int itemPosition: -1
    readonly property CommonPopupMenu menu: menuBox.menu

    signal editRequested(int row)
    signal syncRequested(int row)

    objectName: "geoRow_" + name
    implicitHeight: Math.max(56, column.implicitHeight + 24)

    AppShape {
        anchors.fill: parent
        radius: root.itemPosition === ItemPosition.Middle ? 4 : 16
        color: Theme.colors.surfaceContainer
    }
    Column {
        id: column
        x: 16
        width: parent.width - x - (slot.visible ? slot.width + 8 : 16)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            width: parent.width
            text: root.name
            font: Theme.bodyLarge
            color: Theme.colors.onSurface
            elide: Text.ElideRight
        }
        Flow {
            objectName: "fileChips"
            width: parent.width
            visible: root.hasFile
            spacing: 8
            CommonChip { objectName: "sizeChip"; label: root.sizeText }
            CommonChip { objectName: "ageChip"; label: root.ageText }
        }
    }
    Item {
        id: slot
        objectName: "updateSlot"
        visible: root.hasUrl
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        // The cross-fade between the spinner and the menu button.
        Item {
            anchors.fill: parent
            opacity: root.updating ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Theme.duration(300) } }
            CommonCircleLoading {
                objectName: "updatingSpinner"
                anchors.centerIn: parent
                width: 24; height: 24
            }
        }
        // The common popup menu: its right edge at the button's, 8 above it.
        CommonPopupBox {
            id: menuBox
            objectName: "geoMenuBox"
            anchors.fill: parent
            opacity: root.updating ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Theme.duration(300) } }
            items: [
                { name: "edit", label: L10n.edit, icon: "qrc:/qt/qml/Dravik/Resources/icons/edit.svg",
                  action: function() { root.editRequested(root.index) } },
                { name: "sync", label: L10n.sync, icon: "qrc:/qt/qml/Dravik/Resources/icons/sync.svg",
                  action: function() { root.syncRequested(root.index) } }
            ]
            ToolButton {
                id: moreButtonItem
                objectName: "moreButton"
                anchors.fill: parent
                enabled: !root.updating
                icon.source: "qrc:/qt/qml/Dravik/Resources/icons/more_vert.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered && !menuBox.menu.opened
                ToolTip.text: L10n.more
                onClicked: menuBox.open()
            }
        }
    }
}
