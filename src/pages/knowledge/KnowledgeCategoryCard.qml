import QtQuick
import Dravik.Widgets
import Dravik.Knowledge

// One category of the knowledge centre: a tinted header band (folder icon,
// name, article count) over its article rows; a row opens the article.
Rectangle {
    id: card

    required property string name
    required property int count
    required property var articles
    signal articleTapped(var articleId, string title)

    objectName: "knowledgeCategory"
    implicitHeight: header.height + rows.implicitHeight
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)
    clip: true

    Rectangle {
        id: header
        width: parent.width
        height: 52
        radius: 12
        // Opaque, so the square lower half matches the rounded upper one.
        color: Qt.tint(card.color, Theme.alpha(Theme.colors.primaryContainer, 0.5))
        // Square lower corners under the rounded upper ones.
        Rectangle {
            visible: card.count > 0
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
        Row {
            x: 16
            width: parent.width - 32
            height: parent.height
            spacing: 10
            SvgIcon {
                id: folder
                anchors.verticalCenter: parent.verticalCenter
                width: 22; height: 22
                source: "qrc:/qt/qml/Dravik/Knowledge/icons/folder.svg"
                color: Theme.colors.primary
            }
            Text {
                objectName: "categoryName"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - folder.width - badge.width - 2 * parent.spacing
                text: card.name
                textFormat: Text.PlainText
                font.family: Theme.titleMedium.family
                font.pixelSize: Theme.titleMedium.pixelSize > 0 ? Theme.titleMedium.pixelSize : 16
                font.weight: Font.DemiBold
                color: Theme.colors.onSurface
                elide: Text.ElideRight
            }
            Rectangle {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(24, countText.implicitWidth + 14)
                height: 22
                radius: 11
                color: Theme.alpha(Theme.colors.primary, 0.15)
                Text {
                    id: countText
                    objectName: "categoryCount"
                    anchors.centerIn: parent
                    text: card.count
                    font: Theme.labelMedium
                    color: Theme.colors.primary
                }
            }
        }
    }

    Column {
        id: rows
        y: header.height
        width: parent.width
        Repeater {
            model: card.articles
            delegate: Item {
                id: row
                required property var articleId
                required property string title
                required property bool hasTime
                required property string timeText
                required property int index
                objectName: "knowledgeArticle"
                width: rows.width
                height: Math.max(60, texts.implicitHeight + 20)

                Rectangle {
                    visible: row.index > 0
                    x: 16
                    width: parent.width - 32
                    height: 1
                    color: Theme.alpha(Theme.colors.outlineVariant, 0.4)
                }
                Rectangle {
                    anchors.fill: parent
                    color: Theme.alpha(Theme.colors.onSurface, tap.pressed ? 0.1 : hover.hovered ? 0.05 : 0)
                }
                Rectangle {
                    id: tile
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36; height: 36
                    radius: 8
                    color: Theme.alpha(Theme.colors.primary, 0.1)
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        source: "qrc:/qt/qml/Dravik/Knowledge/icons/article.svg"
                        color: Theme.colors.primary
                    }
                }
                Column {
                    id: texts
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.right: chevron.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "articleTitle"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        font.family: Theme.bodyLarge.family
                        font.pixelSize: Theme.bodyLarge.pixelSize > 0 ? Theme.bodyLarge.pixelSize : 16
                        font.weight: Font.Medium
                        color: Theme.colors.onSurface
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Row {
                        visible: row.hasTime
                        spacing: 4
                        SvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12; height: 12
                            source: "qrc:/qt/qml/Dravik/Knowledge/icons/schedule.svg"
                            color: Theme.colors.onSurfaceVariant
                        }
                        Text {
                            objectName: "articleTime"
                            text: row.timeText
                            font.pixelSize: 11 * Theme.textScale
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                }
                SvgIcon {
                    id: chevron
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    source: "qrc:/qt/qml/Dravik/Knowledge/icons/chevron_right.svg"
                    color: Theme.colors.onSurfaceVariant
                }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { id: tap; onTapped: card.articleTapped(row.articleId, row.title) }
            }
        }
    }
}
