import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigToggleItem {
    objectName: "overrideItem"
    binding: ConfigSettings.binding("overrideDns")
    text: L10n.overrideDns
    subtitle: L10n.overrideDnsDesc
}
