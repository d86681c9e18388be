import QtQuick
import Dravik.Widgets
import Dravik.Notice

// The dashboard's notice bar: the newest client notice as one line moving
// right to left without end, while the dashboard is active and the
// application in front; still otherwise, and held still under reduced
// motion. Takes no room without text. A tap opens the notice centre.
Item {
    id: root

    objectName: "scrollingNoticeBar"
    property alias controller: ctl
    // Dropped in tests that hand in their own notices.
    property ClientNotices notices: NoticeHub.clientNotices
    property bool dashboardActive: NoticeHub.dashboardActive
    readonly property font lineFont: Qt.font({ family: Theme.bodySmall.family, pixelSize: Theme.bodySmall.pixelSize,
                                               weight: Font.Medium })

    visible: ctl.shown
    implicitHeight: ctl.shown ? 36 + 8 : 0
    height: implicitHeight

    MarqueeController {
        id: ctl
        font: root.lineFont
        notices: root.notices
        dashboardActive: root.dashboardActive
    }

    Rectangle {
        id: bar
        objectName: "noticeBarPill"
        visible: ctl.shown
        x: 16
        width: parent.width - 32
        height: 36
        radius: 18
        color: Theme.alpha(Theme.colors.surfaceContainerHighest, Theme.dark ? 0.92 : 0.96)
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, 0.2)

        SvgIcon {
            id: megaphone
            x: 10
            width: 14; height: 14
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Dravik/Notice/icons/campaign.svg"
            color: Theme.colors.primary
        }
        Rectangle {
            id: separator
            x: megaphone.x + megaphone.width + 10
            width: 1; height: 16
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.alpha(Theme.colors.outlineVariant, Theme.dark ? 0.35 : 0.28)
        }
        MarqueeLine {
            id: line
            objectName: "marqueeLine"
            x: separator.x + separator.width + 2
            // Inside the border: the fade would cover it.
            y: bar.border.width
            width: chevron.x - x
            height: parent.height - 2 * bar.border.width
            controller: ctl
            // The bar as it shows over the page (the page's surface colour at
            // the top): the fade drawn in the bar's own translucent colour
            // would lay it twice over the page and show as a lighter box.
            fadeColor: Qt.tint(Theme.colors.surface, bar.color)
            moving: !Theme.reducedMotion
        }
        SvgIcon {
            id: chevron
            x: parent.width - width - 10
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Dravik/Notice/icons/chevron_right.svg"
            color: Theme.alpha(Theme.colors.onSurfaceVariant, 0.45)
        }
        TapHandler { onTapped: NoticeHub.openNoticeCenter() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
