import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// The subscription card's failure view: an error icon, "Failed to load
// user info" and a small "Retry" button (also reachable by remote-control
// activation). The failure's own text is never shown.
Column {
    id: root

    signal retry()

    spacing: 6
    topPadding: 6
    bottomPadding: 6

    SvgIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 24; height: 24
        source: "qrc:/qt/qml/Dravik/Dashboard/icons/error.svg"
        color: Theme.colors.error
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, root.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.loadUserInfoFailed
        font: Theme.bodyMedium
        color: Theme.colors.onSurface
    }
    TvActivateWrapper {
        id: tvWrapper
        anchors.horizontalCenter: parent.horizontalCenter
        Component.onCompleted: tvWrapper.onActivate = root.retry
        CommonButton {
            id: retryButton
            objectName: "retryButton"
            flat: false
            highlighted: false
            Material.elevation: 1
            padding: 8
            topPadding: 4
            bottomPadding: 4
            font.pixelSize: Theme.labelMedium.pixelSize
            font.weight: Theme.labelMedium.weight
            font.capitalization: Font.MixedCase
            icon.source: "qrc:/qt/qml/Dravik/Dashboard/icons/refresh.svg"
            icon.width: 16
            icon.height: 16
            text: L10n.retry
            onClicked: root.retry()
        }
    }
}
