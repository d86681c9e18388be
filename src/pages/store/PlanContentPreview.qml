import QtQuick
import Dravik.Widgets
import Dravik.Store

// A plan's description inside its card: the lead text and the feature
// lines, or the rich text with the card's style sheet.
Column {
    id: root
    required property PlansVM vm
    required property var card
    spacing: 0

    Text {
        width: root.width
        visible: root.card.contentKind === "features" && root.card.lead.length > 0
        text: root.card.lead
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySmall.pixelSize
        font.weight: Font.DemiBold
        lineHeight: 1.35
        color: Theme.colors.onSurfaceVariant
        bottomPadding: 8
    }
    Repeater {
        model: root.card.contentKind === "features" ? root.card.features : []
        Row {
            id: line
            required property var modelData
            width: root.width
            spacing: 6
            bottomPadding: 3
            SvgIcon {
                y: 1
                width: 15; height: 15
                source: line.modelData.supported ? "qrc:/qt/qml/Dravik/Store/icons/check.svg" : "qrc:/qt/qml/Dravik/Store/icons/close.svg"
                color: line.modelData.supported ? Theme.colors.primary : Theme.colors.outline
            }
            Text {
                objectName: "featureLine"
                width: line.width - 21
                text: line.modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySmall.pixelSize
                font.strikeout: !line.modelData.supported
                lineHeight: 1.3
                color: line.modelData.supported ? Theme.colors.onSurfaceVariant : Theme.colors.outline
            }
        }
    }
    Text {
        objectName: "richDescription"
        width: root.width
        visible: root.card.contentKind === "html"
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        text: visible ? root.vm.htmlDocument(root.card.html, Theme.colors.onSurfaceVariant, Theme.colors.primary, Theme.bodyMedium.family) : ""
        onLinkActivated: function(link) { root.vm.openLink(link) }
        HoverHandler { cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
}
