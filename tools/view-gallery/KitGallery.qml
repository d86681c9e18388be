import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The kit's gallery page: every component of the kit in its states, for
// screenshots and for a person to look at.
Flickable {
    id: root

    property bool expanded: true
    readonly property int columns: width > 840 ? 3 : width > 600 ? 2 : 1

    contentHeight: body.implicitHeight + 32
    clip: true

    Column {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        Text {
            text: L10n.theme + " · " + L10n.themeColor
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }

        MasonryGrid {
            width: parent.width
            height: implicitHeight
            crossAxisCount: root.columns
            crossAxisSpacing: 12
            mainAxisSpacing: 12

            CommonCard {
                type: CardType.Plain
                infoLabel: L10n.networkDetection
                infoIcon: "info"
                Text {
                    x: 16
                    width: parent.width - 32
                    bottomPadding: 16
                    text: L10n.proxies + " · " + L10n.profiles + " · " + L10n.connections
                    font: Theme.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
            CommonCard {
                type: CardType.Filled
                isSelected: true
                infoLabel: L10n.systemProxy
                infoIcon: "palette"
                selectWidget: Component { Item { SelectIcon { anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 8 } } }
                Text { x: 16; bottomPadding: 16; text: L10n.tun; font: Theme.bodyMedium; color: Theme.colors.onSecondaryContainer }
            }
            CommonCard {
                type: CardType.Plain
                isError: true
                infoLabel: L10n.overrideScript
                Text { x: 16; bottomPadding: 16; text: L10n.noData; font: Theme.bodyMedium; color: Theme.colors.error }
            }
            CommonCard {
                type: CardType.Plain
                isSelected: true
                infoLabel: L10n.colorSchemes
                GridItem.crossAxisCellCount: 2
                Flow {
                    x: 16
                    width: parent.width - 32
                    bottomPadding: 16
                    spacing: 8
                    CommonChip { label: L10n.dashboard }
                    CommonChip { label: L10n.logs; deletable: true }
                    MetaChip { label: L10n.resources }
                    MetaChip { label: "TLS 1.3" }
                }
            }
            CommonCard {
                type: CardType.Filled
                interactive: false
                infoLabel: L10n.pureBlackMode
                Row {
                    x: 16
                    bottomPadding: 16
                    spacing: 12
                    CommonExpandIcon { isExpanded: root.expanded }
                    CommonExpandIcon { isExpanded: !root.expanded }
                    DisabledMask {
                        isDisabled: true
                        Button { text: L10n.confirm }
                    }
                }
            }
            CommonCard {
                type: CardType.Plain
                infoLabel: L10n.palette
                GridItem.crossAxisCellCount: 2
                EmojiText {
                    x: 16
                    width: parent.width - 32
                    bottomPadding: 16
                    plainText: L10n.dashboard + " 🚀 " + L10n.settings + " 🇯🇵 👍🏽 " + L10n.about
                    font: Theme.bodyLarge
                    color: Theme.colors.onSurface
                }
            }
        }

        Text {
            text: L10n.colorSchemes
            font: Theme.titleMedium
            color: Theme.colors.onSurface
        }
        Flow {
            width: parent.width
            spacing: 8
            ColorSchemeBox { hasPrimaryColor: false; isSelected: true }
            Repeater {
                model: ["#1976D2", "#4CAF50", "#E91E63", "#795548", "#009688", "#FF9800", "#673AB7"]
                ColorSchemeBox {
                    required property string modelData
                    hasPrimaryColor: true
                    primaryColor: modelData
                }
            }
        }

        TooltipText {
            width: Math.min(parent.width, 240)
            text: L10n.proxies + " / " + L10n.profiles + " / " + L10n.connections + " / " + L10n.resources
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
            maximumLineCount: 1
        }

        // Loader, empty state, grouped rows and scrolling pieces.
        Text {
            id: statesSection
            text: L10n.loading + " · " + L10n.noData
            font: Theme.titleMedium
            color: Theme.colors.onSurface
        }
        Flow {
            width: parent.width
            spacing: 12
            Column {
                spacing: 12
                width: Math.min(parent.width, 320)
                Row {
                    spacing: 16
                    CommonCircleLoading {}
                    CommonCircleLoading { width: 24; height: 24; anchors.verticalCenter: parent.verticalCenter }
                    ImageCacheWidget {
                        width: 48
                        height: 48
                        fallback: Component { AppShape { radius: 12; color: Theme.colors.surfaceContainerHighest } }
                    }
                    PackageIcon {}
                }
                ListView {
                    width: parent.width
                    height: contentHeight
                    interactive: false
                    model: DecorationListModel {
                        Component.onCompleted: setItems([{ key: "1", title: L10n.proxies, subtitle: L10n.profiles },
                                                         { key: "2", title: L10n.connections, subtitle: L10n.resources },
                                                         { key: "3", title: L10n.logs }])
                    }
                    delegate: DecorationListItem {
                        required title
                        required subtitle
                        required itemPosition
                        width: ListView.view.width
                        trailing: Component { CommonExpandIcon {} }
                    }
                }
                SelectedDecorationListItem {
                    width: parent.width
                    itemPosition: ItemPosition.StartAndEnd
                    title: L10n.settings
                    isSelected: true
                    isSelecting: true
                }
                SettingTextCard {
                    width: parent.width
                    label: L10n.systemProxy
                    isSelected: true
                }
            }
            AppShape {
                width: Math.min(root.width - 32, 360)
                height: 320
                radius: Theme.cardRadius
                color: Theme.colors.surfaceContainerLow
                NullStatus {
                    anchors.fill: parent
                    label: L10n.noData
                    illustration: NullStatusIllustration.Logs
                }
            }
        }
    }

    // "--page=gallery-states" opens the gallery at the loader and the empty state.
    readonly property string galleryPage: Window.window && Window.window.pageLabel !== undefined ? Window.window.pageLabel : ""
    function showStates() {
        if (galleryPage === "gallery-states")
            contentY = Math.max(0, Math.min(statesSection.y + body.y - 16, contentHeight - height))
    }
    onContentHeightChanged: showStates()
    onGalleryPageChanged: showStates()
}
