import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// A page frame around a settings section given by address; with dnsReset
// its one action is the DNS reset. A section that is not part of this build
// shows a short note instead.
BaseScaffold {
    id: root
    objectName: "sectionFrame"

    property string source: ""
    property AdvancedConfigPage dnsReset: null

    actions: [
        ToolButton {
            objectName: "dnsResetButton"
            visible: root.dnsReset !== null
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/replay.svg"
            icon.color: Theme.colors.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: L10n.reset
            onClicked: root.dnsReset.resetDns()
        }
    ]

    Loader {
        anchors.fill: parent
        source: root.source
        active: root.source !== ""
    }
    PendingSection {
        anchors.fill: parent
        visible: root.source === ""
    }
}
