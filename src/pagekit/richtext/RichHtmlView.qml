import QtQuick
import QtQuick.Window
import Dravik.Widgets
import Dravik.RichText

// Panel rich text at the width it is given: text runs and images in
// document order.
//
// Notices set `html` (prepared HTML). Articles set `article` and `content`
// (panel text in any shape), get the article style table and its images
// (RichHtmlNetworkImage), and receive every link tap through linkTap, with
// the address or undefined for a link without one; the owner decides what
// opens. Otherwise taps open http, https and mailto addresses with the
// system unless `handleLinks` is false; every tap is also announced.
Column {
    id: root

    property string html: ""
    property bool article: false
    property string content: ""
    // The dialog's image rules and "img" style row instead of the page's.
    property bool dialog: false
    // The surface the text stands on (translucent style colours blend over it).
    property color baseColor: Theme.colors.surface
    property string failedText: dialog ? L10n.loadingFailedDesc : L10n.loadingFailed
    property bool handleLinks: !article
    // The width the content is laid out at: the given one; an article
    // without one (an unbounded row) takes the screen's.
    readonly property real layoutWidth: width > 0 && isFinite(width) ? width : article ? Screen.width : 0
    readonly property alias document: doc
    signal linkTapped(string link)
    signal linkTap(var address)

    RichHtml {
        id: doc
        html: root.article ? root.content : root.html
        article: root.article
        dialog: root.dialog
        baseColor: root.baseColor
    }

    Repeater {
        model: doc.segments
        delegate: Item {
            id: segment
            required property var modelData
            readonly property bool isImage: modelData.kind === "image"
            width: root.layoutWidth
            height: isImage ? (imageRun.item ? imageRun.item.implicitHeight : 0) : textRun.implicitHeight
            RichTextRun {
                id: textRun
                visible: !segment.isImage
                width: parent.width
                document: doc
                html: segment.isImage ? "" : segment.modelData.html
                onLinkTapped: link => {
                    root.linkTapped(link)
                    root.linkTap(doc.linkAddress(link))
                    if (root.handleLinks)
                        doc.openLink(link)
                }
            }
            Loader {
                id: imageRun
                width: parent.width
                active: segment.isImage
                sourceComponent: root.article ? articleImage : noticeImage
            }
            Component {
                id: noticeImage
                RichImageRun {
                    width: imageRun.width
                    src: segment.modelData.src
                    alt: segment.modelData.alt
                    dialog: root.dialog
                    failedText: root.failedText
                }
            }
            Component {
                id: articleImage
                RichHtmlNetworkImage {
                    src: segment.modelData.src
                    alt: segment.modelData.alt
                    maxWidth: imageRun.width
                }
            }
        }
    }
}
