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
        FadeThroughBox {
            anchors.fill: parent
            key: root.updating
            sourceComponent: root.updating ? spinner : moreButton
        }
    }
    Component {
        id: spinner
        Item {
            width: 48; height: 48
            CommonCircleLoading {
                objectName: "updatingSpinner"
                anchors.centerIn: parent
                width: 24; height: 24
            }
        }
    }
    Component {
        id: moreButton
        ToolButton {
            objectName: "moreButton"
            width: 48; height: 48
            icon.source: "qrc:/qt/qml/Dravik/Resources/icons/more_vert.svg"
            icon.color: Theme.colors.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: L10n.more
            onClicked: menu.popup(this, width - menu.width, height)
        }
    }
    Menu {
        id: menu
        objectName: "geoMenu"
        width: Math.min(280, Math.max(160, implicitContentWidth + 16))
        MenuItem {
            objectName: "editItem"
            text: L10n.edit
            icon.source: "qrc:/qt/qml/Dravik/Resources/icons/edit.svg"
            onTriggered: root.editRequested(root.index)
        }
        MenuItem {
            objectName: "syncItem"
            text: L10n.sync
            icon.source: "qrc:/qt/qml/Dravik/Resources/icons/sync.svg"
            onTriggered: root.syncRequested(root.index)
        }
    }
}
