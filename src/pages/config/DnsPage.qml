import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// The DNS section as a page: its one action puts the default DNS record
// back after a confirmation (the override switch stays as it is).
BaseScaffold {
    id: root
    title: "DNS"
    actions: [
        ToolButton {
            objectName: "dnsResetButton"
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/replay.svg"
            ToolTip.visible: hovered
            ToolTip.text: L10n.reset
            onClicked: {
                const entry = Overlays.showMessage(root, L10n.resetTip, L10n.reset)
                entry.finished.connect(function(result, hasResult) { if (hasResult && result === true) ConfigSettings.resetDns() })
            }
        }
    ]
    DnsListView {
        anchors.fill: parent
    }
}
