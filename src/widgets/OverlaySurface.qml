import QtQuick
import Dravik.Widgets

// One open entry of a navigator: its barrier, its motion and its content.
Item {
    id: root

    required property OverlayEntry entry
    required property int index
    property OverlayHost host: null

    readonly property int kind: entry.kind
    readonly property bool isDialog: kind === OverlayKind.Dialog
    readonly property bool isSheet: kind === OverlayKind.BottomSheet || kind === OverlayKind.SideSheet
    readonly property bool isPage: kind === OverlayKind.Page || kind === OverlayKind.ContainerPage
    readonly property bool mobilePage: kind === OverlayKind.Page && host && host.mobileView
    readonly property real barrierOpacity: isDialog ? 0.38 : isSheet ? 0.54 : 0
    // Bottom sheets draw no blur; dialogs and side sheets unless asked not to.
    readonly property bool blurred: (isDialog || kind === OverlayKind.SideSheet) && entry.blur
    readonly property int enterMs: Theme.duration(isDialog ? 150 : kind === OverlayKind.SideSheet ? 300
                                                  : kind === OverlayKind.ContainerPage ? 300 : isPage && !mobilePage ? 200 : 300)
    readonly property int exitMs: Theme.duration(isDialog ? 75 : kind === OverlayKind.SideSheet ? 200
                                                 : kind === OverlayKind.ContainerPage ? 300 : isPage && !mobilePage ? 200 : 250)
    // 0: closed, 1: open.
    property real progress: Theme.reducedMotion ? 1 : 0
    readonly property real eased: kind === OverlayKind.SideSheet ? SurfaceMotion.standardDecelerate(progress)
                                  : kind === OverlayKind.ContainerPage ? SurfaceMotion.containerProgress(progress, entry.closing, interrupted)
                                  : progress
    // Closed while still opening: the motion runs back along the same curves.
    property bool interrupted: false
    property Item content: null
    readonly property Item frame: frame
    // Whether shader effects draw the blur: not with the software renderer,
    // nor before the window's renderer is known.
    property bool shaderEffects: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property Item backdropBlur: blur.item

    anchors.fill: parent
    z: index

    function build() {
        const component = entry.component ? entry.component : Qt.createComponent(entry.source)
        if (component.status !== Component.Ready) {
            console.warn("Cannot open", entry.source, component.errorString())
            entry.dismiss(true)
            return
        }
        content = component.createObject(frame, entry.properties)
        if (!content) {
            entry.dismiss(true)
            return
        }
        if (kind === OverlayKind.ContainerPage) {
            // Laid out at its final size, only clipped while the surface grows.
            content.width = Qt.binding(function() { return root.width })
            content.height = Qt.binding(function() { return root.height })
        } else if (!isDialog) {
            content.width = Qt.binding(function() { return frame.width })
            content.height = Qt.binding(function() { return frame.height })
        }
        if (typeof content.forceActiveFocus === "function")
            content.forceActiveFocus()
    }

    Component.onCompleted: {
        entry.surface = root
        build()
        if (enterMs > 0)
            enter.start()
        else
            progress = 1
    }
    NumberAnimation { id: enter; target: root; property: "progress"; to: 1; duration: root.enterMs }
    NumberAnimation {
        id: exit
        target: root
        property: "progress"
        to: 0
        duration: root.exitMs
        onFinished: root.entry.finishExit()
    }
    Connections {
        target: root.entry
        function onClosingChanged() {
            if (!root.entry.closing)
                return
            root.interrupted = enter.running
            enter.stop()
            if (root.exitMs > 0) {
                exit.start()
            } else {
                root.progress = 0
                Qt.callLater(function() { root.entry.finishExit() })
            }
        }
    }

    // The surfaces of the navigator under this one, bottom first.
    function surfacesBelow() {
        const list = []
        const nav = root.host
        if (!nav || typeof nav.surfaceAt !== "function")
            return list
        for (let i = 0; i < root.index; ++i) {
            const surface = nav.surfaceAt(i)
            if (surface)
                list.push(surface)
        }
        return list
    }

    // What lies behind, blurred (shader effects only): the navigator's
    // backdrop with the sheets and pages open under this surface, so a
    // dialog over a sheet still shows the sheet. The blur's file loads with
    // the first blurred surface.
    Loader {
        id: blur
        anchors.fill: parent
        active: root.blurred && root.shaderEffects && root.host !== null && root.host.backdrop !== null
        opacity: root.progress
        source: "BlurredBackdrop.qml"
        onLoaded: {
            item.backdrop = Qt.binding(function() { return root.host ? root.host.backdrop : null })
            item.below = Qt.binding(function() { return root.index >= 0 ? root.surfacesBelow() : [] })
            item.live = Qt.binding(function() { return root.progress < 1 })
        }
    }
    Rectangle {
        id: barrier
        anchors.fill: parent
        visible: root.barrierOpacity > 0
        color: "black"
        opacity: root.barrierOpacity * root.progress
        MouseArea {
            anchors.fill: parent
            enabled: !root.entry.closing
            onClicked: root.entry.dismiss()
        }
    }

    Item {
        id: frame
        readonly property rect end: Qt.rect(0, 0, root.width, root.height)
        readonly property rect from: root.entry.origin
        clip: !root.isDialog
        // Per kind: position and size.
        x: root.isDialog ? (root.width - width) / 2
           : root.kind === OverlayKind.SideSheet ? root.width - width * root.eased
           : root.kind === OverlayKind.ContainerPage ? from.x * (1 - root.eased)
           : root.mobilePage ? 30 * (1 - root.progress) : 0
        y: root.isDialog ? (root.height - height) / 2
           : root.kind === OverlayKind.BottomSheet ? root.height - height * root.eased
           : root.kind === OverlayKind.ContainerPage ? from.y * (1 - root.eased) : 0
        width: root.isDialog ? (root.content ? root.content.implicitWidth : 0)
               : root.kind === OverlayKind.SideSheet ? Math.min(root.entry.maxWidth, root.width)
               : root.kind === OverlayKind.ContainerPage ? from.width + (end.width - from.width) * root.eased
               : root.width
        height: root.isDialog ? (root.content ? root.content.implicitHeight : 0)
                : root.kind === OverlayKind.BottomSheet
                  ? Math.min(root.content ? Math.max(root.content.implicitHeight, 120) : 0,
                             root.entry.scrollControlled ? root.height : root.height * 9 / 16)
                : root.kind === OverlayKind.ContainerPage ? from.height + (end.height - from.height) * root.eased
                : root.height
        opacity: root.isDialog ? root.progress
                 : root.kind === OverlayKind.ContainerPage ? SurfaceMotion.containerOpenOpacity(root.progress, root.entry.closing && !root.interrupted)
                 : root.isPage ? root.progress : 1
        scale: root.isDialog ? 0.8 + 0.2 * root.progress : 1
        // Pages and sheets stop clicks reaching what lies below.
        MouseArea { anchors.fill: parent; enabled: !root.isDialog; acceptedButtons: Qt.AllButtons }
        // A bottom sheet follows a downward drag; let go past a quarter of
        // its height, it closes without a value.
        property real dragOffset: 0
        transform: Translate { y: frame.dragOffset }
        DragHandler {
            enabled: root.kind === OverlayKind.BottomSheet && !root.entry.closing
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onTranslationChanged: frame.dragOffset = Math.max(0, translation.y)
            onActiveChanged: {
                if (active)
                    return
                if (frame.dragOffset > frame.height / 4)
                    root.entry.dismiss()
                frame.dragOffset = 0
            }
        }
        // Side sheets and pages: a square surface. Bottom sheets: the
        // sheet's background with its top corners rounded (28, or what the
        // content asks for with sheetCornerRadius); content that paints its
        // own panel (sheetDrawsSurface) gets nothing under it.
        Rectangle {
            objectName: "surfaceBackground"
            anchors.fill: parent
            visible: !root.isDialog && root.kind !== OverlayKind.BottomSheet
            color: Theme.colors.surface
        }
        AppShape {
            objectName: "sheetBackground"
            anchors.fill: parent
            visible: root.kind === OverlayKind.BottomSheet && !(root.content && root.content.sheetDrawsSurface === true)
            radius: 0
            topLeftRadius: root.sheetCornerRadius
            topRightRadius: root.sheetCornerRadius
            color: Theme.colors.surfaceContainerLow
        }
    }
    readonly property real sheetCornerRadius: content && content.sheetCornerRadius !== undefined ? content.sheetCornerRadius
                                                                                               : Theme.sheetRadius
}
