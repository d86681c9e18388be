import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Resources

// The resources page: the core's automatic geo update and its interval, and
// the four geo data files with their size, age and update menu.
BaseScaffold {
    id: root

    property string label: "resources"
    property bool active: true
    property real bottomInset: 0
    readonly property ResourcesPageModel model: pageModel

    title: L10n.resources
    objectName: "resourcesView"

    ResourcesPageModel { id: pageModel }

    Flickable {
        ScrollBar.vertical: CommonScrollBar {}
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 16 + root.bottomInset
        clip: true

        Column {
            id: column
            width: flick.width
            spacing: 8

            SettingsSection {
                width: parent.width
                title: L10n.geoOptions
                style: "cards"
                isFirst: true
                ListItem {
                    objectName: "autoUpdateRow"
                    kind: "toggle"
                    text: L10n.geoAutoUpdate
                    isOn: pageModel.autoUpdate
                    onToggled: value => pageModel.setAutoUpdate(value)
                }
                ListItem {
                    objectName: "intervalRow"
                    kind: "input"
                    text: L10n.geoAutoUpdateInterval
                    value: String(pageModel.interval)
                    suffixText: L10n.hours
                    validator: function(text) { return ResourcesRules.intervalError(text) }
                    trailingItem: Component {
                        Text {
                            objectName: "intervalText"
                            text: pageModel.intervalText
                            font: TextStyle.toSoftBold(Theme.bodyMedium)
                            color: Theme.colors.onSurface
                        }
                    }
                    onSubmitted: text => pageModel.submitInterval(text)
                }
            }
            SettingsSection {
                width: parent.width
                title: L10n.geoResources
                style: "cards"
                Repeater {
                    // The rows are the section's; the repeater itself is no row.
                    visible: false
                    model: pageModel.rows
                    delegate: GeoResourceItem {
                        // Placed here: the section places only the rows it was given.
                        width: column.width - 32
                        itemPosition: index === 0 ? ItemPosition.Start
                                      : index === pageModel.rows.rowCount() - 1 ? ItemPosition.End : ItemPosition.Middle
                        onEditRequested: row => pageModel.editUrl(row)
                        onSyncRequested: row => pageModel.sync(row)
                    }
                }
            }
        }
    }
}
