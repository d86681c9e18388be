import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// The checkout dialog over a CheckoutDialogModel: QR mode (the code to scan)
// or confirmation mode (after a payment link), "Think again" and "I have paid".
Rectangle {
    id: root
    required property CheckoutDialogModel model

    readonly property OverlayHost host: Overlays.nearest(root)
    readonly property real viewWidth: host ? host.width : 1000
    readonly property real viewHeight: host ? host.height : 800
    readonly property real maxWidth: root.model.qrMode ? 360 : 400
    readonly property real maxHeight: root.model.qrMode ? 600 : 500

    implicitWidth: Math.min(root.maxWidth, root.viewWidth - 32)
    implicitHeight: Math.min(column.implicitHeight, root.maxHeight, root.viewHeight - 32)
    radius: 20
    color: Theme.colors.surfaceContainerHigh
    clip: true

    Connections {
        target: root.model
        function onCloseRequested() { Overlays.safeNestedPop(root, undefined) }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            width: root.width
            spacing: 0

            CheckoutDialogHeader {
                Layout.fillWidth: true
                qrMode: root.model.qrMode
                title: root.model.title
            }

            // Body: the code, or the payment hint.
            Item {
                Layout.fillWidth: true
                Layout.topMargin: 20
                implicitHeight: root.model.showsQrCode ? 220 : hint.implicitHeight
                CheckoutQrBox {
                    objectName: "qrBox"
                    visible: root.model.showsQrCode
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: root.model.qrContent
                }
                RowLayout {
                    id: hint
                    objectName: "paymentHint"
                    visible: !root.model.showsQrCode
                    x: 24
                    width: parent.width - 48
                    spacing: 8
                    SvgIcon { Layout.preferredWidth: 20; Layout.preferredHeight: 20; Layout.alignment: Qt.AlignTop; source: "qrc:/qt/qml/Dravik/Store/icons/info.svg"; color: Theme.colors.primary }
                    Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.paymentConfirmDescription; color: Theme.colors.onSurface; font: Theme.bodyMedium }
                }
            }

            CheckoutStatusArea {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 16
                area: root.model.statusArea
                message: root.model.statusMessage
                warning: root.model.warningColor
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 24
                Layout.topMargin: 20
                spacing: 12
                Button {
                    id: thinkAgain
                    objectName: "thinkAgainButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: root.model.cancelEnabled
                    text: L10n.thinkAgain
                    onClicked: root.model.cancelPressed()
                    background: Rectangle {
                        implicitHeight: 44
                        radius: 22
                        color: "transparent"
                        border.width: 1
                        border.color: thinkAgain.enabled ? Theme.colors.outline : Theme.colors.outlineVariant
                    }
                    contentItem: Label {
                        text: thinkAgain.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        color: thinkAgain.enabled ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                    }
                }
                Button {
                    id: paid
                    objectName: "iHavePaidButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: root.model.paidEnabled
                    text: root.model.paidLabel
                    onClicked: root.model.confirmPayment()
                    background: Rectangle {
                        implicitHeight: 44
                        radius: 22
                        color: paid.enabled ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
                    }
                    contentItem: Label {
                        text: paid.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.bold: true
                        color: paid.enabled ? Theme.colors.onPrimary : Theme.colors.onSurfaceVariant
                    }
                }
            }
        }
    }

    CancelOrderDialog {
        objectName: "cancelConfirm"
        open: root.model.confirmingCancel
        warning: root.model.warningColor
        onAnswered: (answer) => root.model.answerCancelConfirm(answer)
    }
}
