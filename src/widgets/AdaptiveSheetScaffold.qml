import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The frame of sheet content: reads the surface it was opened in and draws
// the matching bar. Page: a page scaffold. Bottom sheet: drag handle, a
// 48-high bar with the centred title, tonal buttons. Side sheet: a plain bar
// with the title at the start. Without actions the close button is the only
// action, trailing; with actions it leads.
Item {
    id: root

    property string title: ""
    // Each {icon, label, action} and optionally objectName.
    property var actions: []
    property bool sheetTransparentToolBar: false
    default property alias body: bodyArea.data

    readonly property int sheetType: Overlays.sheetTypeOf(root)
    readonly property bool inBottomSheet: sheetType === SheetType.BottomSheet
    readonly property bool inPage: sheetType === SheetType.Page
    property bool isScrolled: false

    implicitWidth: 360
    implicitHeight: (inBottomSheet ? 16 + 48 : 56) + bodyArea.childrenRect.height

    function close() { Overlays.safeNestedPop(root) }

    Component {
        id: closeButton
        CommonRoundButton {
            objectName: "sheetCloseButton"
            flat: !root.inBottomSheet
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/close.svg"
            ToolTip.text: L10n.close
            onClicked: root.close()
        }
    }

    // In a bottom sheet the bar carries the sheet's rounded top corners.
    AppShape {
        id: toolBar
        objectName: "sheetToolBar"
        visible: !root.inPage
        width: parent.width
        height: root.inBottomSheet ? 16 + 48 : 56
        z: 1
        radius: 0
        topLeftRadius: root.inBottomSheet ? Theme.sheetRadius : 0
        topRightRadius: root.inBottomSheet ? Theme.sheetRadius : 0
        color: root.inBottomSheet ? (root.sheetTransparentToolBar && root.isScrolled
                                    ? Theme.alpha(Theme.colors.surfaceContainerLow, 0.6) : Theme.colors.surfaceContainerLow)
                                  : Theme.colors.surface
        Rectangle {
            objectName: "dragHandle"
            visible: root.inBottomSheet
            width: 28
            height: 4
            radius: 2
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.colors.onSurfaceVariant
        }
        Loader {
            objectName: "leadingClose"
            active: root.actions.length > 0
            x: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: (root.inBottomSheet ? 48 : 56) / 2 - height / 2
            sourceComponent: closeButton
        }
        Text {
            objectName: "sheetTitle"
            anchors.bottom: parent.bottom
            height: root.inBottomSheet ? 48 : 56
            verticalAlignment: Text.AlignVCenter
            x: root.inBottomSheet ? (parent.width - width) / 2 : (root.actions.length > 0 ? 64 : 16)
            text: root.title
            font.family: Theme.titleLarge.family
            font.pixelSize: Theme.titleLarge.pixelSize - (root.inBottomSheet ? 4 : 0)
            font.weight: Theme.titleLarge.weight
            color: Theme.colors.onSurface
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.bottom: parent.bottom
            height: root.inBottomSheet ? 48 : 56
            spacing: 4
            Repeater {
                model: root.actions
                CommonRoundButton {
                    required property var modelData
                    objectName: modelData.objectName !== undefined ? modelData.objectName : ""
                    y: parent ? (parent.height - height) / 2 : 0
                    flat: !root.inBottomSheet
                    icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/" + modelData.icon + ".svg"
                    ToolTip.text: modelData.label
                    onClicked: modelData.action()
                }
            }
            Loader {
                objectName: "trailingClose"
                anchors.verticalCenter: parent.verticalCenter
                active: root.actions.length === 0
                sourceComponent: closeButton
            }
        }
    }
    CommonScaffold {
        anchors.fill: parent
        visible: root.inPage
        title: root.title
    }
    Item {
        id: bodyArea
        y: root.inBottomSheet && root.sheetTransparentToolBar ? 0 : 56 + (root.inBottomSheet ? 8 : 0)
        width: parent.width
        height: parent.height - y
        clip: true
    }
    // A transparent bar turns translucent once the body (scrollTarget)
    // scrolled past 6, and opaque again at 6 or less.
    property Flickable scrollTarget: null
    function reportScroll(offset) { isScrolled = offset > 6 }
    Connections {
        target: root.scrollTarget
        function onContentYChanged() { root.reportScroll(root.scrollTarget.contentY - root.scrollTarget.originY) }
    }
}
