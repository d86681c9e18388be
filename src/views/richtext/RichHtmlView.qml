import QtQuick
import Dravik.Widgets
import Dravik.RichText

// Panel rich text (prepared HTML) at this item's width: text runs and images
// in document order. Link taps open http, https and mailto addresses with
// the system unless `handleLinks` is false; every tap is also announced.
Column {
    id: root

    property string html: ""
    // The dialog's image rules and "img" style row instead of the page's.
    property bool dialog: false
    // The surface the text stands on (translucent style colours blend over it).
    property color baseColor: Theme.colors.surface
    property string failedText: dialog ? L10n.loadingFailedDesc : L10n.loadingFailed
    property bool handleLinks: true
    readonly property alias document: doc
    signal linkTapped(string link)

    RichHtml {
        id: doc
        html: root.html
        dialog: root.dialog
        baseColor: root.baseColor
    }

    Repeater {
        model: doc.segments
        delegate: Item {
            id: segment
            required property var modelData
            readonly property bool isImage: modelData.kind === "image"
            width: root.width
            height: isImage ? (imageRun.item ? imageRun.item.implicitHeight : 0) : textRun.implicitHeight
            RichTextRun {
                id: textRun
                visible: !segment.isImage
                width: parent.width
                document: doc
                html: segment.isImage ? "" : segment.modelData.html
                onLinkTapped: link => {
                    root.linkTapped(link)
                    if (root.handleLinks)
                        doc.openLink(link)
                }
            }
            Loader {
                id: imageRun
                width: parent.width
                active: segment.isImage
                sourceComponent: RichImageRun {
                    width: imageRun.width
                    src: segment.modelData.src
                    alt: segment.modelData.alt
                    dialog: root.dialog
                    failedText: root.failedText
                }
            }
        }
    }
}
