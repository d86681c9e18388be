import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// The application's own switches; each writes only its field.
BaseScaffold {
    id: root
    objectName: "applicationSettingView"

    property AppSettingsPage page: ownPage
    title: L10n.application

    AppSettingsPage { id: ownPage }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: rows.height + 20
        clip: true
        ScrollBar.vertical: CommonScrollBar {}
        Column {
            id: rows
            width: flick.width
            Repeater {
                model: root.page.count
                delegate: ListItem {
                    required property int index
                    objectName: "switch" + index
                    width: rows.width
                    kind: "toggle"
                    text: root.page.title(index)
                    subtitle: root.page.subtitle(index)
                    isOn: root.page.revision >= 0 && root.page.value(index)
                    onToggled: function(value) { root.page.setValue(index, value) }
                }
            }
        }
    }
}
