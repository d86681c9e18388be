import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// The order-information card: label left, value right, styled by row kind.
Rectangle {
    id: root
    property var rows: []
    radius: 12
    // A light tint of the primary container keeps the coloured values readable.
    color: Qt.alpha(Theme.colors.primaryContainer, 0.18)
    border.width: 1
    border.color: Qt.alpha(Theme.colors.primary, 0.3)
    implicitHeight: list.implicitHeight + 32

    ColumnLayout {
        id: list
        x: 16; y: 16
        width: parent.width - 32
        spacing: 10
        Repeater {
            model: root.rows
            RowLayout {
                required property var modelData
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: modelData.label
                    font: modelData.kind === "heading" ? Theme.titleMedium : Theme.bodyMedium
                    color: Theme.colors.onSurface
                }
                Label {
                    visible: modelData.kind !== "heading"
                    text: modelData.value
                    font.bold: modelData.kind !== "struck"
                    font.strikeout: modelData.kind === "struck"
                    opacity: modelData.kind === "struck" ? 0.6 : 1
                    color: Theme.colors[modelData.valueRole]
                }
            }
        }
    }
}
