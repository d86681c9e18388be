import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// The DNS page's body: the override switch, the options and the fallback filter.
ScrollView {
    id: root
    objectName: "dnsListView"
    contentWidth: availableWidth

    Column {
        width: root.availableWidth
        OverrideItem { width: parent.width }
        DnsOptions { width: parent.width }
        FallbackFilterOptions { width: parent.width }
    }
}
