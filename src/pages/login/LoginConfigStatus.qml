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
    // The room left beside the toolbar; the countdown text wraps within it.
    property real maxWidth: 10000

    visible: vm.statusVisible
    spacing: 8
    // Laid out from the left, so the items stand from right to left in the
    // reverse of the order below: the retry button at the right edge, the
    // countdown chip before it, the loading chip before that. (A right-to-left
    // direction would be the first lookup of the Qt namespace's enumerations
    // on a start, which builds all of their tables on the way to the first
    // frame.)

    Rectangle {
        objectName: "loadingChip"
        visible: !root.vm.configFailed && root.vm.configLoading
        width: 40
        height: 40
        radius: 12
        color: Theme.alpha(Theme.colors.surface, 0.92)
        CommonCircleLoading {
            anchors.centerIn: parent
            width: 22
            height: 22
        }
    }
    Rectangle {
        id: chip
        objectName: "countdownChip"
        visible: root.vm.configFailed && root.vm.countdownText !== ""
        // Sized from the text's own width, never from its laid-out (maybe
        // wrapped) width, so the order of updates cannot leave it on two lines.
        width: Math.min(Math.ceil(countdownMetrics.advanceWidth) + 50, Math.max(120, root.maxWidth - 48))
        height: Math.max(40, countdownText.height + 16)
        radius: 12
        color: Theme.alpha(Theme.colors.surface, 0.92)
        // The kit's loader: drawn by every renderer (the style's busy
        // indicator is not drawn in some of them).
        CommonCircleLoading {
            objectName: "countdownSpinner"
            x: 10
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
        }
        TextMetrics {
            id: countdownMetrics
            font: countdownText.font
            text: countdownText.text
        }
        Text {
            id: countdownText
            objectName: "countdownText"
            x: 36
            width: chip.width - 48
            anchors.verticalCenter: parent.verticalCenter
            text: root.vm.countdownText
            wrapMode: Text.Wrap
            font.pixelSize: 12 * Theme.textScale
            color: Theme.colors.onSurface
        }
    }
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
                CommonCircleLoading {
                    visible: root.vm.configLoading
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                }
            }
        }
    }
}
