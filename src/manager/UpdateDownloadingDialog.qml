import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Manager

// "Downloading": a ring with the percentage, or the error text; Cancel. Never
// closed by a tap outside or escape. Starts the download after its first
// frame and closes when the state asks.
Dialog {
    id: root

    required property UpdateDownload download

    modal: true
    background: Rectangle {
        radius: Theme.dialogRadius
        color: Theme.colors.surfaceContainerHigh
    }
    header: Label {
        text: root.title
        padding: 24
        bottomPadding: 8
        elide: Label.ElideRight
        font: Theme.titleLarge
        color: Theme.colors.onSurface
    }
    title: L10n.downloadingUpdate
    closePolicy: Popup.NoAutoClose
    width: Math.min(parent ? parent.width - 48 : 360, 360)
    onOpened: Qt.callLater(function() { root.download.start() })

    Connections {
        target: root.download
        function onCloseRequested() { root.close() }
    }

    contentItem: Item {
        implicitHeight: 180
        ColumnLayout {
            anchors.centerIn: parent
            visible: !root.download.failed
            spacing: 16
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88; implicitHeight: 88
                BusyIndicator {
                    anchors.fill: parent
                    running: root.download.indeterminate && !Theme.reducedMotion
                    visible: root.download.indeterminate
                }
                Canvas {
                    id: ring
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
                Layout.alignment: Qt.AlignHCenter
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
    footer: DialogButtonBox {
        background: Item {}
        Button {
            text: L10n.cancel
            flat: true
            onClicked: root.download.cancel()
        }
    }
}
