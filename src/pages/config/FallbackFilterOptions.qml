import QtQuick
import Dravik.Widgets
import Dravik.Config

// The five rows of the DNS fallback filter.
SettingsSection {
    title: L10n.fallbackFilter

    ConfigToggleItem { binding: ConfigSettings.binding("dns.fallbackFilter.geoip"); text: "Geoip" }
    ConfigTextItem { binding: ConfigSettings.binding("dns.fallbackFilter.geoipCode"); text: L10n.geoipCode; maxLength: 16 }
    ConfigListInputItem { binding: ConfigSettings.binding("dns.fallbackFilter.geosite"); text: "Geosite"; maxLength: 128 }
    ConfigListInputItem { binding: ConfigSettings.binding("dns.fallbackFilter.ipcidr"); text: L10n.ipcidr; maxLength: 64 }
    ConfigListInputItem { binding: ConfigSettings.binding("dns.fallbackFilter.domain"); text: L10n.domain; maxLength: 512 }
}
