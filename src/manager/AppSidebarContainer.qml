import QtQuick
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Manager

// The frame of the home page in the wide layouts: the navigation rail with
// the application icon and the settings button at the left, the pages at the
// right. In the mobile layout the pages stand alone.
Item {
    id: root

    default property alias content: pageArea.data

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationRail {
            id: rail
            objectName: "navigationRail"
            visible: !Shell.mobile
            Layout.fillHeight: true
        }

        Item {
            id: pageArea
            objectName: "pageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            onWidthChanged: if (!Shell.mobile) Shell.reportContentWidth(width)
        }
    }
}
