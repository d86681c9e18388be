import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// A card's title row: a symbol in the primary colour and the title.
RowLayout {
    id: root
    property string iconName
    property string text
    spacing: 8
    Layout.fillWidth: true
    SvgIcon {
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        source: "qrc:/qt/qml/Dravik/Invite/icons/" + root.iconName + ".svg"
        color: Theme.colors.primary
    }
    Label {
        Layout.fillWidth: true
        text: root.text
        elide: Text.ElideRight
        font: Theme.titleMedium
        color: Theme.colors.onSurface
    }
}
