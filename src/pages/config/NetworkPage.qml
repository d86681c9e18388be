import QtQuick
import Dravik.Widgets
import Dravik.Config

// The network section as a page of its own.
BaseScaffold {
    title: L10n.network
    NetworkListView {
        anchors.fill: parent
    }
}
