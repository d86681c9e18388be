import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// The plan detail page: header card, the option grid and the notice; the
// bottom bar with the renewal banner and "Buy now".
Item {
    id: root
    required property PlanDetailVM vm
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property int columns: root.vm.columnsFor(windowWidth)
    readonly property int rowHeight: root.vm.rowHeightFor(windowWidth)

    Component.onCompleted: root.vm.start()

    // After CHECK the coupon's result and the total come into view (again
    // while the layout settles over the next moments).
    property bool revealingCoupon: false
    function revealCouponResult() {
        const last = summaryCard.visible ? summaryCard : couponSection
        flick.contentY = ScrollRules.revealOffset(flick.contentY, flick.height, flick.contentHeight,
                                                  couponSection.y + column.y, last.y + last.height + column.y)
    }
    Connections {
        target: root.vm
        function onCouponChecked() {
            root.revealingCoupon = true
            revealSettle.restart()
            Qt.callLater(root.revealCouponResult)
        }
    }
    Timer {
        id: revealSettle
        interval: 300
        onTriggered: {
            root.revealCouponResult()
            root.revealingCoupon = false
        }
    }

    Flickable {
        id: flick
        objectName: "planDetailFlick"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        contentHeight: column.implicitHeight + 32
        clip: true
        // Pulling down past the top refreshes, as the frame's button does.
        onDragEnded: if (contentY - originY < -64) root.vm.refresh()
        ScrollBar.vertical: CommonScrollBar {}
        onContentHeightChanged: if (root.revealingCoupon) Qt.callLater(root.revealCouponResult)
        ColumnLayout {
            id: column
            x: 16; y: 16
            width: root.width - 32
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 32
                radius: 12
                color: Theme.colors.primaryContainer
                Column {
                    id: header
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 6
                    Label { text: root.vm.planName; textFormat: Text.PlainText; font.pixelSize: Theme.titleLarge.pixelSize; font.bold: true; color: Theme.colors.onPrimaryContainer; width: parent.width; wrapMode: Text.Wrap }
                    Label { text: root.vm.headerLine; font: Theme.bodyMedium; color: Theme.colors.onPrimaryContainer; width: parent.width; wrapMode: Text.Wrap }
                }
            }
            Label { text: L10n.selectPricePeriod; font: Theme.titleMedium; color: Theme.colors.onSurface }
            // Cards placed by hand: the option list is rebuilt with every
            // change of the model, which a nested layout did not follow.
            Item {
                id: optionGrid
                objectName: "optionGrid"
                Layout.fillWidth: true
                readonly property real cellWidth: (width - (root.columns - 1) * 6) / root.columns
                readonly property int rows: Math.ceil(root.vm.options.length / root.columns)
                implicitHeight: rows > 0 ? rows * root.rowHeight + (rows - 1) * 6 : 0
                Repeater {
                    model: root.vm.options
                    PriceOptionCard {
                        required property var modelData
                        required property int index
                        option: modelData
                        x: (index % root.columns) * (optionGrid.cellWidth + 6)
                        y: Math.floor(index / root.columns) * (root.rowHeight + 6)
                        width: optionGrid.cellWidth
                        height: root.rowHeight
                        onTapped: root.vm.selectOption(index)
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: root.vm.notice.length > 0
                implicitHeight: noticeText.implicitHeight + 24
                radius: 8
                color: Theme.colors.secondaryContainer
                Label {
                    id: noticeText
                    x: 12; y: 12
                    width: parent.width - 24
                    wrapMode: Text.Wrap
                    text: root.vm.notice
                    font: Theme.bodySmall
                    color: Theme.colors.onSecondaryContainer
                }
            }
            PlanCouponSection { id: couponSection; Layout.fillWidth: true; Layout.topMargin: 4; vm: root.vm }
            PaymentSummaryCard {
                id: summaryCard
                objectName: "summaryCard"
                Layout.fillWidth: true
                visible: root.vm.summaryRows.length > 0
                rows: root.vm.summaryRows
            }
        }
    }

    ColumnLayout {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 10
        Rectangle {
            objectName: "renewBlockedBanner"
            Layout.fillWidth: true
            visible: root.vm.renewBlocked
            implicitHeight: bannerRow.implicitHeight + 20
            radius: 10
            color: Theme.colors.errorContainer
            RowLayout {
                id: bannerRow
                x: 12; y: 10
                width: parent.width - 24
                spacing: 8
                SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; Layout.alignment: Qt.AlignTop; source: "qrc:/qt/qml/Dravik/Store/icons/info.svg"; color: Theme.colors.onErrorContainer }
                Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.planExpiredRenewBlocked; font: Theme.bodySmall; color: Theme.colors.onErrorContainer }
            }
        }
        Button {
            id: buyButton
            objectName: "buyNowButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            enabled: root.vm.buyEnabled
            text: root.vm.buying ? "" : L10n.buyNow
            onClicked: root.vm.buyNow(buyButton)
            background: Rectangle { radius: 12; color: buyButton.enabled ? Theme.colors.primary : Theme.colors.surfaceContainerHighest }
            contentItem: Item {
                Label {
                    anchors.centerIn: parent
                    text: buyButton.text
                    font.bold: true
                    color: buyButton.enabled ? Theme.colors.onPrimary : Theme.colors.onSurfaceVariant
                }
                CommonBusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: root.vm.buying; running: visible }
            }
        }
    }
}
