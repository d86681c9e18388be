import QtQuick
import Dravik.Widgets
import Dravik.RichText

// One image of rich text with its progress and failure views. Page: as wide
// as the text, fitted whole, in a 1-pixel frame with 8 corners. Dialog: at
// most its natural width. A failure shows failedText, then ": " and the alt
// text when there is one (page), or a blank and the alt text (dialog).
Item {
    id: root

    property string src: ""
    property string alt: ""
    property bool dialog: false
    property string failedText: ""

    implicitHeight: 16 + (image.status === RichImage.Ready ? image.fittedHeight
                          : image.status === RichImage.Error ? failure.height
                          : progress.height + (dialog ? 0 : 48))

    Rectangle {
        objectName: "imageFrame"
        visible: image.status === RichImage.Ready && !root.dialog
        y: 8
        width: parent.width
        height: image.fittedHeight
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, 0.3)
        z: 1
    }
    RichImage {
        id: image
        objectName: "richImage"
        y: 8
        width: parent.width
        height: status === RichImage.Ready ? fittedHeight : 0
        url: root.src
        mode: root.dialog ? RichImage.Fit : RichImage.FillWidth
        radius: root.dialog ? 0 : 8
    }
    RichProgress {
        id: progress
        objectName: "imageProgress"
        visible: image.status === RichImage.Loading
        width: 36
        height: 36
        y: root.dialog ? 8 : 32
        anchors.horizontalCenter: parent.horizontalCenter
        value: image.progress
    }
    Rectangle {
        id: failure
        objectName: "imageFailure"
        visible: image.status === RichImage.Error
        y: 8
        width: parent.width
        height: failureRow.implicitHeight + (root.dialog ? 16 : 24)
        radius: root.dialog ? 4 : 0
        color: root.dialog ? Theme.colors.errorContainer : Theme.alpha(Theme.colors.errorContainer, 0.3)
        Row {
            id: failureRow
            x: root.dialog ? 8 : 12
            y: root.dialog ? 8 : 12
            width: parent.width - 2 * x
            spacing: 8
            SvgIcon {
                id: broken
                width: root.dialog ? 24 : 20
                height: width
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/qt/qml/Dravik/RichText/icons/broken_image.svg"
                color: Theme.colors.error
            }
            Text {
                objectName: "imageFailureText"
                width: parent.width - broken.width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.dialog ? (root.failedText + (root.alt.length > 0 ? " " + root.alt : ""))
                                  : (root.failedText + (root.alt.length > 0 ? ": " + root.alt : ""))
                wrapMode: Text.Wrap
                font.pixelSize: 12 * Theme.textScale
                color: root.dialog ? Theme.colors.onErrorContainer : Theme.colors.onSurface
            }
        }
    }
}
