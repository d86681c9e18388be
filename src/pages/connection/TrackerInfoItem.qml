import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Connection

// One live connection: the address line, its age and traffic, the chain
// chips (a tap adds the name as a keyword) and the block button. A tap on the
// row opens its detail at the side (a pushed page in the mobile layout).
Item {
    id: root

    required property string rowKey
    required property string title
    required property string subtitle
    required property list<string> chains
    required property bool removing
    required property bool entering
    required property int index
    property ConnectionsPage page: null
    property string detailTitle: ""
    signal keywordTapped(string keyword)

    readonly property int duration: Theme.reducedMotion ? 0 : 300
    // 1 at rest; grows from 0 when new, shrinks to 0 while leaving.
    property real presence: entering ? 0 : 1
    Component.onCompleted: if (entering) presenceTo(1)
    onRemovingChanged: presenceTo(removing ? 0 : 1)
    onEnteringChanged: if (entering && !removing) presenceTo(1)
    // The list reuses rows scrolled out of sight: a row taken up again for
    // another connection starts as a new one would.
    ListView.onReused: {
        presenceAnimation.stop()
        presence = entering ? 0 : 1
        if (entering)
            presenceTo(1)
    }
    ListView.onPooled: presenceAnimation.stop()

    function presenceTo(value) {
        presenceAnimation.stop()
        if (!root.removing && !root.entering) {
            presence = value
            return
        }
        presenceAnimation.to = value
        presenceAnimation.start()
    }
    NumberAnimation {
        id: presenceAnimation
        target: root
        property: "presence"
        duration: root.duration
        easing.type: root.removing ? Easing.InCubic : Easing.OutCubic
    }

    objectName: "connection_" + rowKey
    height: Math.round(content.implicitHeight * presence)
    opacity: presence
    clip: presence < 1

    // A plain item with its own state layer rather than a styled delegate:
    // the style's ripple keeps a row-sized image per row in the software
    // renderer (tens of MiB over a long scroll).
    Item {
        id: content
        width: root.width
        enabled: !root.removing
        implicitHeight: column.implicitHeight + 20
        height: implicitHeight

        Rectangle {
            anchors.fill: parent
            color: Theme.colors.onSurface
            opacity: !content.enabled ? 0 : tap.pressed ? 0.12 : tap.containsMouse ? 0.08 : 0
        }
        MouseArea {
            id: tap
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                const sections = root.page.detail(root.rowKey)
                Overlays.nearest(root).openExtend(detailComponent, {"title": root.detailTitle, "sections": sections}, 360)
            }
        }

        ColumnLayout {
            id: column
            x: 16
            y: 10
            width: parent.width - 16 - block.width - 8
            spacing: 2
            Label {
                objectName: "title"
                Layout.fillWidth: true
                text: root.title
                font: Theme.bodyLarge
                color: Theme.colors.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                text: root.subtitle
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: root.chains.length > 0
                spacing: 6
                // By count, the names read by index: a row reused for another
                // connection (or whose chains change) with as many chains
                // keeps its chips and only relabels them, where a list as the
                // model would make every chip anew each time.
                Repeater {
                    model: root.chains.length
                    delegate: CommonChip {
                        required property int index
                        readonly property string chain: index < root.chains.length ? root.chains[index] : ""
                        objectName: "chain_" + chain
                        label: chain
                        pressable: true
                        onPressed: root.keywordTapped(chain)
                    }
                }
            }
        }

        ToolButton {
            id: block
            objectName: "blockButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/qt/qml/Dravik/Connection/icons/block.svg"
            icon.width: 20
            icon.height: 20
            icon.color: Theme.colors.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: L10n.blockConnection
            onClicked: root.page.block(root.rowKey)
        }
    }

    Component {
        id: detailComponent
        AdaptiveSheetScaffold {
            id: sheet
            property var sections: []
            TrackerInfoDetailView {
                anchors.fill: parent
                sections: sheet.sections
                page: root.page
            }
        }
    }
}
