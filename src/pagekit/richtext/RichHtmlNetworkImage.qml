import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Dravik.Widgets
import Dravik.RichText

// One image of an article: loaded with browser-like headers and decoded at
// most maxWidth x the screen's pixel ratio wide; a 140-high placeholder with
// a progress ring while loading; on failure a panel with the broken-image
// icon, the alt text when there is one, and Retry, which loads it anew under
// a new identity. An image without a usable address takes no room.
Item {
    id: root

    property string src: ""
    property real maxWidth: 0
    property string alt: ""
    // Raised only by retry(); part of the image's identity.
    property int reloadCount: 0
    readonly property alias status: image.status
    readonly property alias identity: image.identity

    function retry() { reloadCount += 1 }

    width: maxWidth
    implicitWidth: maxWidth
    readonly property bool blank: image.status === RichImage.Null
    implicitHeight: blank ? 0
                  : image.status === RichImage.Ready ? image.fittedHeight + 16
                  : image.status === RichImage.Error ? failure.height + 16
                  : 140

    RichImage {
        id: image
        objectName: "richImage"
        y: 8
        width: root.maxWidth
        height: status === RichImage.Ready ? fittedHeight : 0
        articleRules: true
        maxWidth: root.maxWidth
        devicePixelRatio: Screen.devicePixelRatio
        reloadCount: root.reloadCount
        url: root.src
        mode: RichImage.FillWidth
        radius: 8
        opacity: status === RichImage.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    RichProgress {
        objectName: "imagePlaceholder"
        visible: image.status === RichImage.Loading
        anchors.centerIn: parent
        width: 32
        height: 32
        stroke: 2
    }

    Rectangle {
        id: failure
        objectName: "imageFailure"
        visible: image.status === RichImage.Error
        y: 8
        width: root.maxWidth
        height: failureColumn.implicitHeight + 24
        radius: 8
        color: Theme.alpha(Theme.colors.errorContainer, 0.35)
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, 0.5)
        Column {
            id: failureColumn
            x: 12
            y: 12
            width: parent.width - 24
            SvgIcon {
                objectName: "imageFailureIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 32
                source: "qrc:/qt/qml/Dravik/RichText/icons/broken_image.svg"
                color: Theme.colors.error
            }
            Item { width: 1; height: 6; visible: root.alt !== "" }
            Text {
                objectName: "imageFailureAlt"
                visible: root.alt !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.alt
                wrapMode: Text.Wrap
                font.pixelSize: 12 * Theme.textScale
                color: Theme.colors.onErrorContainer
            }
            Item { width: 1; height: 8 }
            // A text button: the refresh icon and "Retry" in the primary colour.
            AbstractButton {
                id: retryButton
                objectName: "imageRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                padding: 8
                leftPadding: 12
                rightPadding: 12
                text: L10n.retry
                onClicked: root.retry()
                contentItem: Row {
                    spacing: 6
                    SvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16; height: 16
                        source: "qrc:/qt/qml/Dravik/RichText/icons/refresh.svg"
                        color: Theme.colors.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: retryButton.text
                        font: Theme.labelLarge
                        color: Theme.colors.primary
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.colors.primary, retryButton.down ? 0.16 : retryHover.hovered ? 0.08 : 0)
                }
                HoverHandler { id: retryHover; cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
