import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// A small tinted box: an optional symbol, a one-line label and a bold value.
Rectangle {
    id: root
    property string iconName
    property string label
    property string value
    property color accent: Theme.colors.primary
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Theme.alpha(root.accent, 0.08)

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            SvgIcon {
                visible: root.iconName.length > 0
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                source: root.iconName.length > 0 ? "qrc:/qt/qml/Dravik/Invite/icons/" + root.iconName + ".svg" : ""
                color: root.accent
            }
            Label {
                Layout.fillWidth: true
                text: root.label
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.labelMedium
                color: Theme.colors.onSurfaceVariant
            }
        }
        Label {
            objectName: "valueText"
            Layout.fillWidth: true
            text: root.value
            elide: Text.ElideRight
            font.pixelSize: 18
            font.bold: true
            color: root.accent
        }
    }
}
