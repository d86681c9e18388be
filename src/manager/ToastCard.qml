import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager

// One toast: slides and grows in, collapses and fades out, and can be swiped
// away in either direction (a release short of 0.4 of its width returns).
Item {
    id: root

    required property string toastId
    required property string text
    required property int level
    required property bool shown
    required property bool swiped
    required property string actionLabel
    required property bool hasAction
    required property string surfaceRole
    required property string contentRole
    required property string iconRole
    required property ToastModel toasts
    property real maxWidth: 500

    // 0 hidden .. 1 shown; drives size, opacity and slide.
    property real progress: 0
    readonly property real dragProgress: Math.min(1, Math.abs(card.x) / Math.max(1, card.width))

    anchors.right: parent ? parent.right : undefined
    width: card.width + 16
    height: (card.height + 10) * sizeCurve(progress)
    clip: true
    opacity: opacityCurve(progress)

    function sizeCurve(t) { return Math.min(1, t / 0.8) }
    function opacityCurve(t) { return Math.min(1, t / 0.4) }

    function finishExit() {
        Qt.callLater(function() { if (!root.shown) root.toasts.exitFinished(root.toastId) })
    }
    Component.onCompleted: {
        if (!shown)
            finishExit()
        else if (Theme.reducedMotion)
            progress = 1
        else
            enter.start()
    }
    onShownChanged: {
        enter.stop()
        leave.stop()
        if (shown) {
            if (Theme.reducedMotion)
                progress = 1
            else
                enter.start()
        } else if (Theme.reducedMotion) {
            progress = 0
            finishExit()
        } else {
            leave.duration = swiped ? 200 : 400
            leave.start()
        }
    }

    NumberAnimation {
        id: enter
        target: root; property: "progress"; to: 1
        duration: Theme.duration(500); easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: leave
        target: root; property: "progress"; to: 0
        easing.type: Easing.InCubic
        onFinished: if (!root.shown) root.toasts.exitFinished(root.toastId)
    }

    // Elevation 6.
    SoftShadow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        radius: card.radius
        color: Theme.alpha(Theme.colors.shadow, 0.22)
        blur: 12
        offsetY: 4
    }
    Rectangle {
        id: card

        x: 8 + (1 - root.progress) * 0.32 * width
        y: 2
        width: Math.min(root.maxWidth - 16, Math.max(row.implicitWidth + 32, 0))
        height: Math.max(54, row.implicitHeight + 16)
        radius: 20
        color: Theme.colors[root.surfaceRole]
        enabled: root.shown

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            spacing: 12

            SvgIcon {
                visible: root.level !== 0
                anchors.verticalCenter: parent.verticalCenter
                width: 20; height: 20
                source: root.level === 1 ? "qrc:/qt/qml/Dravik/Widgets/icons/check.svg"
                      : root.level === 2 ? "qrc:/qt/qml/Dravik/Manager/icons/warning.svg"
                      : "qrc:/qt/qml/Dravik/Manager/icons/error.svg"
                color: Theme.colors[root.iconRole]
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.maxWidth - 140)
                text: root.text
                font: Theme.labelLarge
                color: Theme.colors[root.contentRole]
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            CommonButton {
                visible: root.hasAction
                text: root.actionLabel
                flat: false
                onClicked: root.toasts.pressAction(root.toastId)
            }
        }

        DragHandler {
            id: swipe
            yAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    root.toasts.setDragging(root.toastId, true)
                    return
                }
                if (Math.abs(card.x - 8) > 0.4 * card.width) {
                    root.toasts.cancel(root.toastId, true)
                } else {
                    back.start()
                    root.toasts.setDragging(root.toastId, false)
                }
            }
        }
        NumberAnimation on x { id: back; running: false; to: 8; duration: Theme.duration(200) }
    }
}
