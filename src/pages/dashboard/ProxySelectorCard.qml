import QtQuick
import QtQuick.Templates as T
import Dravik.Widgets
import Dravik.Dashboard

// The dashboard's node chooser (a status message may take two lines): globe badge, caption, node text,
// delay pill and arrow. A tap opens the sheet, or the subscription alert
// when there is nothing to choose from.
T.AbstractButton {
    id: root

    property ProxySelectorCardModel model: ProxySelectorCardModel {}
    readonly property bool compact: model.compact
    readonly property bool on: model.available

    focusPolicy: Theme.strongFocus
    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    topPadding: compact ? 4 : 5
    bottomPadding: compact ? 4 : 5
    // A status message on two lines makes the card taller.
    implicitHeight: Math.max(badge.height, 44, texts.implicitHeight + 4) + topPadding + bottomPadding
    implicitWidth: 320
    onClicked: root.model.activate()

    // Compact below a window width of 400.
    Binding {
        target: root.model
        property: "width"
        value: root.Window.width
        when: root.Window.width > 0
    }

    background: Rectangle {
        radius: 10
        color: Theme.alpha(Theme.colors.surface, Theme.dark ? 0.5 : 0.4)
        border.width: 1
        border.color: root.on ? Theme.alpha(Theme.colors.primary, Theme.dark ? 0.25 : 0.15) : Theme.alpha(Theme.colors.outlineVariant, 0.2)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.on ? Theme.colors.primary : Theme.colors.onSurface
            opacity: root.down ? (root.on ? 0.10 : 0.05) : (root.hovered || root.visualFocus ? (root.on ? 0.05 : 0.02) : 0)
        }
    }

    contentItem: Row {
        spacing: 10
        Rectangle {
            id: badge
            width: root.compact ? 32 : 34
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: root.on ? Theme.alpha(Theme.colors.primary, 0.12) : Theme.alpha(Theme.colors.onSurface, 0.06)
            SvgIcon {
                anchors.centerIn: parent
                width: root.compact ? 16 : 17
                height: width
                source: "qrc:/qt/qml/Dravik/Dashboard/icons/public.svg"
                color: root.on ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.5)
            }
        }
        Column {
            id: texts
            width: root.availableWidth - badge.width - arrow.width - pill.width - 30
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: L10n.nodeSelection
                font.pixelSize: root.compact ? 11 : 12
                font.weight: Font.Medium
                color: Theme.alpha(Theme.colors.onSurface, 0.7)
            }
            EmojiText {
                width: parent.width
                plainText: root.model.text
                // A status message (no plan, expired) takes a second line.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: root.compact ? 13 : 14
                font.weight: Font.DemiBold
                color: root.on ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.6)
            }
        }
        Rectangle {
            id: pill
            visible: root.model.delayVisible
            width: visible ? pillText.implicitWidth + 14 : 0
            height: root.compact ? 19 : 20
            radius: 11
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.alpha(root.model.delayColor, 0.12)
            border.width: 0.5
            border.color: Theme.alpha(root.model.delayColor, 0.3)
            Text {
                id: pillText
                anchors.centerIn: parent
                text: root.model.delayText
                font.pixelSize: root.compact ? 10 : 10.5
                font.weight: Font.DemiBold
                color: root.model.delayColor
            }
        }
        Rectangle {
            id: arrow
            width: root.compact ? 20 : 21
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: root.on ? Theme.alpha(Theme.colors.primary, 0.12) : "transparent"
            SvgIcon {
                anchors.fill: parent
                source: "qrc:/qt/qml/Dravik/Dashboard/icons/chevron_right.svg"
                color: root.on ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.3)
            }
        }
    }
}
