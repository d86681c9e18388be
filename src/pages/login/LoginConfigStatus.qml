import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The configuration status at the top right: while a load runs with no
// earlier failure a small spinner; after a failure the countdown chip (while
// an automatic retry waits) and the retry button.
Row {
    id: root

    required property LoginViewModel vm

    visible: vm.statusVisible
    spacing: 8
    layoutDirection: Qt.RightToLeft

    Rectangle {
        objectName: "retryButtonFrame"
        visible: root.vm.configFailed
        width: 40
        height: 40
        radius: 12
        color: Theme.alpha(Theme.colors.surface, 0.92)
        ToolButton {
            objectName: "retryButton"
            anchors.fill: parent
            enabled: !root.vm.configLoading
            ToolTip.visible: hovered
            ToolTip.text: root.vm.retryTooltip
            onClicked: root.vm.retryNow()
            contentItem: Item {
                SvgIcon {
                    visible: !root.vm.configLoading
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    source: AuthKit.icon("refresh")
                    color: Theme.colors.primary
                }
                BusyIndicator {
                    visible: root.vm.configLoading
                    running: visible
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                }
            }
        }
    }
    Rectangle {
        objectName: "countdownChip"
        visible: root.vm.configFailed && root.vm.countdownText !== ""
        height: 40
        width: chipRow.implicitWidth + 24
        radius: 12
        color: Theme.alpha(Theme.colors.surface, 0.92)
        Row {
            id: chipRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            BusyIndicator {
                running: parent.parent.visible
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "countdownText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.vm.countdownText
                font.pixelSize: 12 * Theme.textScale
                color: Theme.colors.onSurface
            }
        }
    }
    Rectangle {
        objectName: "loadingChip"
        visible: !root.vm.configFailed && root.vm.configLoading
        width: 40
        height: 40
        radius: 12
        color: Theme.alpha(Theme.colors.surface, 0.92)
        BusyIndicator {
            running: parent.visible
            anchors.centerIn: parent
            width: 22
            height: 22
        }
    }
}
