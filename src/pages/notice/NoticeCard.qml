import QtQuick
import Dravik.Widgets
import Dravik.RichText
import Dravik.Notice

// One notice of the notice centre: the header band (tap: open or close),
// the cover image, "Click to view details" while closed, and the rendered
// content while open.
Rectangle {
    id: root

    required property int index
    required property string title
    required property string dateText
    required property string imageUrl
    required property string contentHtml
    required property bool hasContent
    required property bool expanded
    signal toggled(int index)

    objectName: "noticeCard_" + index
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.4)
    implicitHeight: column.implicitHeight
    clip: true

    Column {
        id: column
        width: parent.width

        Item {
            objectName: "cardHeader"
            width: parent.width
            height: Math.max(48, titleText.implicitHeight + 24)
            Row {
                x: 16
                width: parent.width - 32
                height: parent.height
                spacing: 8
                SvgIcon {
                    id: megaphone
                    width: 20; height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/qt/qml/Dravik/Notice/icons/campaign.svg"
                    color: Theme.colors.primary
                }
                Text {
                    id: titleText
                    objectName: "cardTitle"
                    width: parent.width - megaphone.width - dateRow.width - chevron.width - 3 * parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.titleSmall.family
                    font.pixelSize: Theme.titleSmall.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                }
                Row {
                    id: dateRow
                    visible: root.dateText.length > 0
                    width: visible ? implicitWidth : 0
                    spacing: 4
                    anchors.verticalCenter: parent.verticalCenter
                    SvgIcon {
                        width: 14; height: 14
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/qt/qml/Dravik/Notice/icons/calendar.svg"
                        color: Theme.colors.onSurfaceVariant
                    }
                    Text {
                        objectName: "cardDate"
                        text: root.dateText
                        font: Theme.bodySmall
                        color: Theme.colors.onSurfaceVariant
                    }
                }
                SvgIcon {
                    id: chevron
                    width: 24; height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    source: root.expanded ? "qrc:/qt/qml/Dravik/Notice/icons/expand_less.svg"
                                          : "qrc:/qt/qml/Dravik/Notice/icons/expand_more.svg"
                    color: Theme.colors.onSurfaceVariant
                }
            }
            TapHandler { onTapped: root.toggled(root.index) }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        Item {
            objectName: "cardCover"
            visible: root.imageUrl.length > 0
            width: parent.width
            height: visible ? 180 : 0
            RichImage {
                id: cover
                anchors.fill: parent
                url: root.imageUrl
                mode: RichImage.Crop
            }
            Rectangle {
                anchors.fill: parent
                visible: cover.status !== RichImage.Ready
                color: Theme.colors.surfaceContainerHighest
                SvgIcon {
                    anchors.centerIn: parent
                    width: 48; height: 48
                    visible: cover.status === RichImage.Error
                    source: "qrc:/qt/qml/Dravik/RichText/icons/image_not_supported.svg"
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }

        Item {
            objectName: "detailsHint"
            visible: !root.expanded && root.hasContent
            width: parent.width
            height: visible ? hintRow.implicitHeight + 20 : 0
            Row {
                id: hintRow
                x: 16
                y: 8
                spacing: 6
                SvgIcon {
                    width: 14; height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/qt/qml/Dravik/Notice/icons/info.svg"
                    color: Theme.colors.primary
                }
                Text {
                    text: L10n.clickToViewDetails
                    font: Theme.bodySmall
                    color: Theme.colors.primary
                }
            }
            TapHandler { onTapped: root.toggled(root.index) }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        Loader {
            objectName: "cardContent"
            active: root.expanded
            visible: active
            width: parent.width
            sourceComponent: Item {
                implicitHeight: rich.implicitHeight + 32
                RichHtmlView {
                    id: rich
                    x: 16
                    y: 16
                    width: parent.width - 32
                    html: root.contentHtml
                    baseColor: root.color
                }
            }
        }
    }
}
