import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Checkin

// The daily check-in: a header band in the primary colour with the gift
// badge (a check once done), the title and subtitle; the description or the
// banner of the last answer; "Later"/"Close" and "Check In Now". 82 % of the
// view wide, at most 360. Only the outlined button closes it.
Rectangle {
    id: root

    property string prefsKey: ""
    property CheckinModel model: CheckinModel { prefsKey: root.prefsKey }

    objectName: "checkinDialog"
    readonly property OverlayHost host: Overlays.nearest(root)
    property real viewWidth: host ? host.width : (parent ? parent.width : 1000)

    implicitWidth: Math.min(viewWidth * 0.82, 360)
    implicitHeight: column.implicitHeight
    width: implicitWidth
    height: implicitHeight
    radius: 16
    color: Theme.colors.surface
    clip: true

    function close() {
        root.model.dispose()
        Overlays.safeNestedPop(root)
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Rectangle {
            objectName: "checkinHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: headerColumn.implicitHeight + 40
            radius: 16
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.colors.primary }
                GradientStop { position: 1; color: Qt.tint(Theme.colors.primary, Theme.alpha(Theme.colors.surface, 0.25)) }
            }
            // Square lower corners: the band meets the body.
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.colors.primary }
                    GradientStop { position: 1; color: Qt.tint(Theme.colors.primary, Theme.alpha(Theme.colors.surface, 0.25)) }
                }
            }
            ColumnLayout {
                id: headerColumn
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 8
                Rectangle {
                    objectName: "checkinBadge"
                    Layout.alignment: Qt.AlignHCenter
                    width: 64; height: 64
                    radius: 32
                    color: Theme.alpha(Theme.colors.onPrimary, 0.2)
                    SvgIcon {
                        objectName: root.model.done ? "doneIcon" : "giftIcon"
                        anchors.centerIn: parent
                        width: 36; height: 36
                        source: root.model.done ? "qrc:/qt/qml/Dravik/Checkin/icons/check_circle_outline.svg"
                                                : "qrc:/qt/qml/Dravik/Checkin/icons/card_giftcard.svg"
                        color: Theme.colors.onPrimary
                    }
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.checkinTitle
                    font.family: Theme.titleLarge.family
                    font.pixelSize: Theme.titleLarge.pixelSize
                    font.bold: true
                    color: Theme.colors.onPrimary
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.checkinSubtitle
                    font: Theme.bodyMedium
                    color: Theme.alpha(Theme.colors.onPrimary, 0.9)
                    wrapMode: Text.Wrap
                }
            }
        }
        Text {
            objectName: "checkinDesc"
            visible: !root.model.hasResult
            Layout.fillWidth: true
            Layout.margins: 24
            horizontalAlignment: Text.AlignHCenter
            text: L10n.checkinDesc
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Rectangle {
            objectName: "checkinResult"
            visible: root.model.hasResult
            Layout.fillWidth: true
            Layout.margins: 24
            Layout.preferredHeight: resultRow.implicitHeight + 24
            radius: 12
            color: root.model.done ? Theme.colors.primaryContainer : Theme.colors.errorContainer
            RowLayout {
                id: resultRow
                x: 12; y: 12
                width: parent.width - 24
                spacing: 8
                SvgIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    source: root.model.done ? "qrc:/qt/qml/Dravik/Checkin/icons/check_circle_outline.svg"
                                            : "qrc:/qt/qml/Dravik/Checkin/icons/info_outline.svg"
                    color: root.model.done ? Theme.colors.onPrimaryContainer : Theme.colors.onErrorContainer
                }
                Text {
                    objectName: "checkinResultText"
                    Layout.fillWidth: true
                    text: root.model.resultText
                    font: Theme.bodyMedium
                    color: root.model.done ? Theme.colors.onPrimaryContainer : Theme.colors.onErrorContainer
                    wrapMode: Text.Wrap
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 24
            spacing: 12
            Button {
                id: laterButton
                objectName: "checkinLaterButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !root.model.loading
                text: root.model.done ? L10n.checkinClose : L10n.checkinLater
                flat: true
                font.capitalization: Font.MixedCase
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: laterButton.enabled ? Theme.colors.outline : Theme.alpha(Theme.colors.onSurface, 0.12)
                }
                onClicked: root.close()
            }
            CheckinFilledButton {
                id: checkinButton
                objectName: "checkinButton"
                visible: !root.model.done
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !root.model.loading
                busy: root.model.loading
                text: L10n.checkinButton
                onClicked: root.model.checkIn()
            }
        }
    }
}
