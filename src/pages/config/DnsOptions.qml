import QtQuick
import Dravik.Widgets
import Dravik.Config

// The fifteen rows of the DNS record.
SettingsSection {
    id: root
    title: L10n.options

    ConfigToggleItem {
        objectName: "dnsStatusItem"
        binding: ConfigSettings.binding("dns.enable")
        text: L10n.status
        subtitle: L10n.statusDesc
    }
    ConfigTextItem {
        objectName: "dnsListenItem"
        binding: ConfigSettings.binding("dns.listen")
        text: L10n.listen
        maxLength: 255
    }
    ConfigToggleItem { binding: ConfigSettings.binding("dns.useHosts"); text: L10n.useHosts }
    ConfigToggleItem { binding: ConfigSettings.binding("dns.useSystemHosts"); text: L10n.useSystemHosts }
    ConfigToggleItem { binding: ConfigSettings.binding("dns.ipv6"); text: "IPv6" }
    ConfigToggleItem {
        binding: ConfigSettings.binding("dns.respectRules")
        text: L10n.respectRules
        subtitle: L10n.respectRulesDesc
    }
    ConfigToggleItem {
        binding: ConfigSettings.binding("dns.preferH3")
        text: "PreferH3"
        subtitle: L10n.preferH3Desc
    }
    ConfigOptionsItem {
        objectName: "dnsModeItem"
        binding: ConfigSettings.binding("dns.enhancedMode")
        text: L10n.dnsMode
        options: ConfigSettings.dnsModeNames
    }
    ConfigTextItem { binding: ConfigSettings.binding("dns.fakeIpRange"); text: L10n.fakeipRange; maxLength: 64 }
    ConfigListInputItem { binding: ConfigSettings.binding("dns.fakeIpFilter"); text: L10n.fakeipFilter; maxLength: 512 }
    ConfigListInputItem {
        binding: ConfigSettings.binding("dns.defaultNameserver")
        text: L10n.defaultNameserver
        subtitle: L10n.defaultNameserverDesc
        maxLength: 2048
    }
    NameserverPolicyItem {}
    ConfigListInputItem {
        binding: ConfigSettings.binding("dns.nameserver")
        text: L10n.nameserver
        subtitle: L10n.nameserverDesc
        maxLength: 2048
    }
    ConfigListInputItem {
        binding: ConfigSettings.binding("dns.fallback")
        text: L10n.fallback
        subtitle: L10n.fallbackDesc
        maxLength: 2048
    }
    ConfigListInputItem {
        binding: ConfigSettings.binding("dns.proxyServerNameserver")
        text: L10n.proxyNameserver
        subtitle: L10n.proxyNameserverDesc
        maxLength: 2048
    }
}
