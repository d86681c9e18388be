import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account
import Dravik.Carousel

// The more page: the remote banners above the published link groups as
// tile grids; loading, error (Retry), empty and hint views. The title bar's
// refresh is refused within 1 s of the last one; pulling down is not.
Item {
    id: root
    objectName: "morePage"

    property bool active: true
    property string label: ""
    property real bottomInset: 0
    // Opened as a sheet: a back button in the title bar.
    property bool inSheet: false
    // Tests hand in a model over a fake panel.
    property MoreVM vm: ownVm

    MoreVM { id: ownVm }
    Component.onCompleted: root.vm.start()
    Component.onDestruction: if (root.vm === ownVm) ownVm.detach()

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.surface
        visible: root.inSheet
        // Presses on the sheet stay on the sheet.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
    }

    CommonScaffold {
        anchors.fill: parent
        title: L10n.more
        pageActive: root.active
        actions: [
            ToolButton {
                objectName: "moreRefresh"
                icon.source: "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.refresh
                onClicked: root.vm.refresh()
            },
            ToolButton {
                objectName: "moreClose"
                visible: root.inSheet
                icon.source: "qrc:/qt/qml/Dravik/Account/icons/close.svg"
                icon.color: Theme.colors.onSurfaceVariant
                onClicked: Overlays.safeNestedPop(root, undefined)
            }
        ]

        Item {
            id: body
            anchors.fill: parent

            Column {
                objectName: "moreLoading"
                anchors.centerIn: parent
                visible: root.vm.view === MoreVM.Loading
                spacing: 20
                CommonBusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; width: 36; height: 36; running: parent.visible }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.loading; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
            }

            Column {
                objectName: "moreError"
                anchors.centerIn: parent
                width: parent.width - 80
                visible: root.vm.view === MoreVM.Error
                spacing: 20
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72; height: 72; radius: 36
                    color: Theme.alpha(Theme.colors.error, 0.12)
                    SvgIcon { anchors.centerIn: parent; width: 32; height: 32; source: "qrc:/qt/qml/Dravik/Account/icons/wifi_off.svg"; color: Theme.colors.error }
                }
                Text {
                    objectName: "moreErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineHeight: 1.5
                    text: root.vm.errorText
                    font: Theme.bodyLarge
                    color: Theme.colors.onSurface
                }
                AccountFilledButton {
                    objectName: "moreRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.retry
                    iconSource: "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
                    onClicked: root.vm.refresh()
                }
            }

            Column {
                objectName: "moreEmpty"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: root.vm.view === MoreVM.Empty
                spacing: 6
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72; height: 72; radius: 36
                    color: Theme.alpha(Theme.colors.primary, 0.12)
                    SvgIcon { anchors.centerIn: parent; width: 32; height: 32; source: "qrc:/qt/qml/Dravik/Account/icons/apps.svg"; color: Theme.colors.primary }
                }
                Item { width: 1; height: 14 }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.noContent; font.bold: true; font.pixelSize: 16; color: Theme.colors.onSurface }
                Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.pleaseCheckConfiguration; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
            }

            Flickable {
                id: content
                objectName: "moreContent"
                anchors.fill: parent
                anchors.bottomMargin: root.bottomInset
                visible: root.vm.view === MoreVM.Content
                contentWidth: width
                contentHeight: Math.max(column.height + 36, height + 1)
                boundsBehavior: Flickable.DragOverBounds
                clip: true
                onDragEnded: if (contentY - originY < -64) root.vm.pull()
                ScrollBar.vertical: CommonScrollBar {}

                Column {
                    id: column
                    readonly property real side: content.width > 800 ? 20 : 16
                    x: side
                    y: 12
                    width: content.width - 2 * side
                    spacing: 0
                    CarouselBanner {
                        objectName: "moreBanners"
                        width: parent.width
                        visible: root.vm.banners.length > 0
                        items: root.vm.banners
                    }
                    Item { width: 1; height: 20; visible: root.vm.banners.length > 0 }
                    Repeater {
                        model: root.vm.groups
                        delegate: Column {
                            id: group
                            required property var modelData
                            readonly property int perRow: root.vm.tilesPerRow(width)
                            readonly property real tileWidth: (width - (perRow - 1) * 8) / perRow
                            objectName: "moreGroup"
                            width: column.width
                            bottomPadding: 28
                            Row {
                                spacing: 6
                                Text { text: group.modelData.name; font.bold: true; font.pixelSize: 15; color: Theme.colors.onSurface }
                                Text { anchors.baseline: parent.children[0].baseline; text: group.modelData.count; font: Theme.bodySmall; color: Theme.colors.primary }
                            }
                            Item { width: 1; height: 14 }
                            Grid {
                                objectName: "moreTiles"
                                width: parent.width
                                columns: group.perRow
                                columnSpacing: 8
                                rowSpacing: 4
                                Repeater {
                                    model: group.modelData.links
                                    delegate: MoreLinkTile {
                                        required property var modelData
                                        width: group.tileWidth
                                        text: modelData.text
                                        icon: modelData.icon
                                        onActivated: root.vm.openLink(modelData.link)
                                    }
                                }
                            }
                        }
                    }
                    Row {
                        objectName: "moreHint"
                        visible: root.vm.showHint
                        anchors.horizontalCenter: parent.horizontalCenter
                        topPadding: 20
                        spacing: 6
                        SvgIcon { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/info.svg"; color: Theme.colors.onSurfaceVariant }
                        Text { text: L10n.noMoreLinksConfigured; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
                    }
                }
            }
        }
    }
}
