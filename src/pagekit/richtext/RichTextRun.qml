import QtQuick
import Dravik.Widgets
import Dravik.RichText

// One run of rich text: read-only, selectable, wrapping at the given width,
// laid out by QTextDocument under the document's style sheet.
TextEdit {
    id: root

    required property RichHtml document
    property string html: ""
    signal linkTapped(string link)

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    font.pixelSize: 14 * Theme.textScale
    color: Theme.colors.onSurface
    selectionColor: Theme.alpha(Theme.colors.primary, 0.3)
    selectedTextColor: Theme.colors.onSurface

    function load() { if (document) document.render(textDocument, html) }
    onHtmlChanged: load()
    Component.onCompleted: load()
    Connections {
        target: root.document
        function onSegmentsChanged() { root.load() }
    }
    onLinkActivated: link => root.linkTapped(link)

    HoverHandler { cursorShape: root.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
}
