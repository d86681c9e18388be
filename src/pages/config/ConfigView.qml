import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// The basic configuration page: the general rows of the proxy core.
BaseScaffold {
    id: root
    title: L10n.basicConfig

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        GeneralItems {
            width: parent.width
        }
    }
}
