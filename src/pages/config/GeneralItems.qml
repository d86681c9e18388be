import QtQuick
import Dravik.Widgets
import Dravik.Config

// The fifteen general rows of the basic configuration, in order; each row
// follows only its own field. The account and password rows take no room
// while authentication is off.
Column {
    id: root

    readonly property string iconBase: "qrc:/qt/qml/Dravik/Config/icons/"
    readonly property ConfigCellBinding ua: ConfigSettings.binding("globalUa")
    readonly property ConfigCellBinding keepAlive: ConfigSettings.binding("keepAliveInterval")
    readonly property ConfigCellBinding testUrl: ConfigSettings.binding("testUrl")
    readonly property ConfigCellBinding remoteTestUrlSet: ConfigSettings.binding("remoteTestUrlSet")
    readonly property ConfigCellBinding effectiveTestUrl: ConfigSettings.binding("effectiveTestUrl")
    readonly property ConfigCellBinding mixedPort: ConfigSettings.binding("mixedPort")
    readonly property ConfigCellBinding authentication: ConfigSettings.binding("authentication")
    readonly property ConfigCellBinding account: ConfigSettings.binding("account")
    readonly property ConfigCellBinding password: ConfigSettings.binding("password")

    function openPorts() {
        (Overlays.root() || Overlays.nearest(root)).openDialog("qrc:/qt/qml/Dravik/Config/PortDialog.qml", {})
    }

    ConfigOptionsItem {
        objectName: "uaItem"
        leadingIcon: root.iconBase + "computer.svg"
        width: root.width
        binding: root.ua
        text: L10n.userAgent
        options: [""]
        textOf: function(v) { return v === "" || v === undefined ? L10n.defaultText : String(v) }
    }
    ListItem {
        objectName: "keepAliveItem"
        leadingIcon: root.iconBase + "timer.svg"
        width: root.width
        kind: "input"
        text: L10n.keepAliveIntervalDesc
        subtitle: L10n.fmt.secondsCount(Number(root.keepAlive.value))
        value: String(root.keepAlive.value)
        suffixText: L10n.seconds
        resetValue: "30"
        maxLength: 10
        validator: function(text) { return ConfigSettings.keepAliveError(text) }
        onSubmitted: function(text) { if (text !== undefined) root.keepAlive.write(text) }
    }
    ListItem {
        objectName: "testUrlItem"
        leadingIcon: root.iconBase + "timeline.svg"
        readonly property bool readOnly: root.remoteTestUrlSet.value === true
        width: root.width
        kind: readOnly ? "plain" : "input"
        text: L10n.testUrl
        subtitle: readOnly ? String(root.effectiveTestUrl.value) : String(root.testUrl.value)
        subtitleMaxLines: 2
        value: String(root.testUrl.value)
        resetValue: ConfigSettings.defaultTestUrl
        maxLength: 2048
        validator: function(text) { return ConfigSettings.testUrlError(text) }
        onSubmitted: function(text) { if (text !== undefined && !readOnly) root.testUrl.write(text) }
    }
    ListItem {
        objectName: "portItem"
        leadingIcon: root.iconBase + "adjust.svg"
        width: root.width
        text: L10n.port
        subtitle: String(root.mixedPort.value)
        onTapped: root.openPorts()
    }
    HostsItem {
        width: root.width
    }
    ConfigToggleItem {
        objectName: "ipv6Item"
        leadingIcon: root.iconBase + "water.svg"
        width: root.width
        binding: ConfigSettings.binding("ipv6")
        text: "IPv6"
        subtitle: L10n.ipv6Desc
    }
    ConfigToggleItem {
        objectName: "allowLanItem"
        leadingIcon: root.iconBase + "device_hub.svg"
        width: root.width
        binding: ConfigSettings.binding("allowLan")
        text: L10n.allowLan
        subtitle: L10n.allowLanDesc
    }
    ListItem {
        objectName: "authenticationItem"
        leadingIcon: root.iconBase + "key.svg"
        width: root.width
        kind: "toggle"
        isOn: root.authentication.value === true
        text: L10n.authentication
        subtitle: L10n.authenticationDesc
        onToggled: function(value) { ConfigSettings.setAuthentication(value) }
    }
    ConfigTextItem {
        objectName: "accountItem"
        leadingIcon: root.iconBase + "person.svg"
        width: root.width
        visible: root.authentication.value === true
        height: visible ? implicitHeight : 0
        binding: root.account
        text: L10n.account
        maxLength: 128
    }
    ConfigTextItem {
        objectName: "passwordItem"
        leadingIcon: root.iconBase + "password.svg"
        width: root.width
        visible: root.authentication.value === true
        height: visible ? implicitHeight : 0
        binding: root.password
        text: L10n.password
        subtitle: ConfigSettings.passwordMask
        maxLength: 512
        echoMode: TextInput.Password
    }
    ConfigToggleItem {
        objectName: "unifiedDelayItem"
        leadingIcon: root.iconBase + "compress.svg"
        width: root.width
        binding: ConfigSettings.binding("unifiedDelay")
        text: L10n.unifiedDelay
        subtitle: L10n.unifiedDelayDesc
    }
    ConfigToggleItem {
        objectName: "appendSystemDnsItem"
        leadingIcon: root.iconBase + "dns.svg"
        width: root.width
        binding: ConfigSettings.binding("appendSystemDns")
        text: L10n.appendSystemDns
        subtitle: L10n.appendSystemDnsTip
    }
    ConfigToggleItem {
        objectName: "findProcessItem"
        leadingIcon: root.iconBase + "polymer.svg"
        width: root.width
        binding: ConfigSettings.binding("findProcess")
        text: L10n.findProcessMode
        subtitle: L10n.findProcessModeDesc
    }
    ConfigToggleItem {
        objectName: "tcpConcurrentItem"
        leadingIcon: root.iconBase + "double_arrow.svg"
        width: root.width
        binding: ConfigSettings.binding("tcpConcurrent")
        text: L10n.tcpConcurrent
        subtitle: L10n.tcpConcurrentDesc
    }
    ConfigToggleItem {
        objectName: "geodataLoaderItem"
        leadingIcon: root.iconBase + "memory.svg"
        width: root.width
        binding: ConfigSettings.binding("geodataLowMemory")
        text: L10n.geodataLoader
        subtitle: L10n.geodataLoaderDesc
    }
}
