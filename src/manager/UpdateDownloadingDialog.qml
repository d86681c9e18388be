import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager

// "Downloading" in the kit's dialog frame: a ring with the percentage and
// "Please wait...", or the error text; Cancel. Never closed by a tap outside
// or escape. Starts the download after its first frame and closes when the
// state asks.
CommonDialog {
    id: root

    required property UpdateDownload download
    signal finished()

    title: L10n.downloadingUpdate
    childScrolls: true
    Component.onCompleted: Qt.callLater(function() { root.download.start() })

    Connections {
        target: root.download
        function onCloseRequested() { root.finished() }
    }

    Item {
        width: parent.width
        height: 180
        Column {
            anchors.centerIn: parent
            visible: !root.download.failed
            spacing: 16
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88; height: 88
                CommonBusyIndicator {
                    anchors.fill: parent
                    running: root.download.indeterminate
                    visible: root.download.indeterminate
                }
                Canvas {
                    anchors.fill: parent
                    visible: !root.download.indeterminate
                    property real value: root.download.progress
                    onValueChanged: requestPaint()
                    onPaint: {
                        var ctx = getContext("2d")
                        ctx.reset()
                        ctx.lineWidth = 6
                        ctx.strokeStyle = Theme.colors.surfaceContainerHighest
                        ctx.beginPath(); ctx.arc(44, 44, 38, 0, 2 * Math.PI); ctx.stroke()
                        ctx.strokeStyle = Theme.colors.primary
                        ctx.beginPath(); ctx.arc(44, 44, 38, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * value); ctx.stroke()
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: root.download.percent + "%"
                    font.family: Theme.titleMedium.family
                    font.pixelSize: Theme.titleMedium.pixelSize
                    font.bold: true
                    color: Theme.colors.onSurface
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.pleaseWait
                font: Theme.bodyMedium
                color: Theme.colors.onSurfaceVariant
            }
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 16
            visible: root.download.failed
            text: root.download.errorText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.colors.error
            font: Theme.bodyMedium
        }
    }
    actions: [
        Button {
            objectName: "cancelDownloadButton"
            flat: true
            implicitHeight: 40
            topInset: 0
            bottomInset: 0
            text: L10n.cancel
            font.capitalization: Font.MixedCase
            onClicked: root.download.cancel()
        }
    ]
}
