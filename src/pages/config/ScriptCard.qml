import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A script's card: its label (two lines at most) and, when applied, the
// "Applied" chip; below, apply or remove and the edit button.
Rectangle {
    id: root

    property string scriptId
    property string label
    property bool applied: false
    property bool selected: false
    signal tapped()
    signal apply()
    signal remove()
    signal edit()

    implicitHeight: column.implicitHeight + 24
    radius: 12
    // The selection shows in the page's actions only: the card stays as it is.
    color: Theme.colors.surfaceContainer

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 12
        Item {
            objectName: "cardTop"
            width: parent.width
            height: Math.max(labelText.implicitHeight, chip.visible ? chip.height : 0) + 8
            Text {
                id: labelText
                width: parent.width - (chip.visible ? chip.width + 8 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                font: Theme.titleMedium
                color: Theme.colors.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Rectangle {
                id: chip
                objectName: "appliedChip"
                visible: root.applied
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 28
                width: chipRow.implicitWidth + 16
                radius: 8
                color: Theme.colors.primaryContainer
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    SvgIcon {
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/qt/qml/Dravik/Widgets/icons/check_circle.svg"
                        color: Theme.colors.onPrimaryContainer
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.applied
                        font: Theme.labelMedium
                        color: Theme.colors.onPrimaryContainer
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.tapped()
            }
        }
        Row {
            width: parent.width
            spacing: 8
            Button {
                id: wide
                objectName: root.applied ? "removeButton" : "applyButton"
                width: parent.width - editButton.width - 8
                highlighted: !root.applied
                flat: root.applied
                text: root.applied ? L10n.removeApplication : L10n.applyToSubscription
                icon.source: root.applied ? "qrc:/qt/qml/Dravik/Widgets/icons/cancel.svg"
                                          : "qrc:/qt/qml/Dravik/Widgets/icons/rocket.svg"
                onClicked: root.applied ? root.remove() : root.apply()
                background: Rectangle {
                    radius: height / 2
                    color: root.applied ? "transparent" : Theme.colors.primary
                    border.width: root.applied ? 1 : 0
                    border.color: Theme.colors.outline
                }
                contentItem: Item {
                  implicitHeight: 20
                  Row {
                    spacing: 8
                    anchors.centerIn: parent
                    SvgIcon {
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        source: wide.icon.source
                        color: root.applied ? Theme.colors.primary : Theme.colors.onPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, wide.width - 60)
                        text: wide.text
                        font: Theme.labelLarge
                        elide: Text.ElideRight
                        color: root.applied ? Theme.colors.primary : Theme.colors.onPrimary
                    }
                  }
                }
            }
            ToolButton {
                id: editButton
                objectName: "editScript"
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/edit.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.edit
                onClicked: root.edit()
            }
        }
    }
}
