import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// "Payment total": the summary rows of the chosen option.
Rectangle {
    id: root
    property var rows: []

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.colors.surfaceContainer
    border.width: 1
    border.color: Theme.colors.outlineVariant

    ColumnLayout {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 8
        Repeater {
            model: root.rows
            Item {
                id: row
                required property var modelData
                readonly property string kind: modelData.kind
                Layout.fillWidth: true
                implicitHeight: kind === "divider" ? 9 : line.implicitHeight
                Rectangle {
                    visible: row.kind === "divider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.colors.outlineVariant
                }
                RowLayout {
                    id: line
                    visible: row.kind !== "divider"
                    width: parent.width
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        wrapMode: Text.Wrap
                        font: row.kind === "title" || row.kind === "amount" ? Theme.titleMedium : Theme.bodyMedium
                        color: Theme.colors.onSurface
                    }
                    Label {
                        text: row.modelData.value
                        font.pixelSize: (row.kind === "amount" ? Theme.titleMedium : Theme.bodyMedium).pixelSize
                        font.bold: row.kind !== "struck"
                        font.strikeout: row.kind === "struck"
                        opacity: row.kind === "struck" ? 0.6 : 1
                        color: row.kind === "discount" || row.kind === "fee" ? Theme.colors.error
                               : row.kind === "amount" ? Theme.colors.primary : Theme.colors.onSurface
                    }
                }
            }
        }
    }
}
