import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigToggleItem {
    objectName: "proxyGuardItem"
    binding: ConfigSettings.binding("proxyGuard")
    text: L10n.proxyGuard
    subtitle: L10n.proxyGuardDesc
}
