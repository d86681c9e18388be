import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// The look of the application: theme mode, colour, pure black and text scale.
BaseScaffold {
    id: root
    objectName: "themeView"

    property ThemePage page: ownPage
    readonly property string iconBase: "qrc:/qt/qml/Dravik/Tools/icons/"
    title: L10n.theme

    ThemePage { id: ownPage }

    // While a colour is marked, back clears the mark and stays.
    CommonPopScope {
        onBlockedPop: function() { return root.page.canLeave() }
    }

    Flickable {
        id: flick
        objectName: "themeFlick"
        anchors.fill: parent
        contentHeight: body.height + 32
        clip: true
        ScrollBar.vertical: CommonScrollBar {}

        Column {
            id: body
            width: flick.width
            spacing: 16

            // Theme mode.
            Column {
                width: parent.width
                InfoHeader { width: parent.width; label: L10n.themeMode; icon: root.iconBase + "brightness_high.svg" }
                // The chips wrap to another line where the sheet is narrow:
                // none is cut at its edge.
                Item {
                    width: parent.width
                    height: modeRow.implicitHeight
                    Flow {
                        id: modeRow
                        objectName: "themeModeRow"
                        x: 16
                        width: parent.width - 32
                        spacing: 16
                        Repeater {
                            model: root.page.modes()
                            delegate: CommonCard {
                                required property int modelData
                                objectName: "mode" + modelData
                                height: 56
                                width: modeContent.implicitWidth + 32
                                isSelected: root.page.themeMode === modelData
                                onClicked: root.page.setThemeMode(modelData)
                                Row {
                                    id: modeContent
                                    x: 16
                                    y: (56 - height) / 2
                                    spacing: 8
                                    SvgIcon {
                                        width: 24
                                        height: 24
                                        anchors.verticalCenter: parent.verticalCenter
                                        source: root.iconBase + ["auto_mode", "light_mode", "dark_mode"][modelData] + ".svg"
                                        color: Theme.colors.onSurfaceVariant
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: root.page.modeLabel(modelData)
                                        font: Theme.bodyLarge
                                        color: Theme.colors.onSurface
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ThemeColorSection { width: parent.width; page: root.page }

            // Pure black.
            ListItem {
                objectName: "pureBlackRow"
                width: parent.width
                kind: "toggle"
                text: L10n.pureBlackMode
                leadingIcon: root.iconBase + "contrast.svg"
                isOn: root.page.pureBlack
                onToggled: function(value) { root.page.setPureBlack(value) }
            }

            // Text scale.
            Column {
                width: parent.width
                spacing: 8
                ListItem {
                    objectName: "textScaleRow"
                    width: parent.width
                    kind: "toggle"
                    text: L10n.textScale
                    leadingIcon: root.iconBase + "text_fields.svg"
                    isOn: root.page.textScaleEnabled
                    onToggled: function(value) { root.page.setTextScaleEnabled(value) }
                }
                Item {
                    width: parent.width
                    height: 44
                    DisabledMask {
                        x: 16
                        width: parent.width - 16 - scaleLabel.width - 32 - 4
                        height: parent.height
                        isDisabled: !root.page.textScaleEnabled
                        ActivateBox {
                            anchors.fill: parent
                            isActive: root.page.textScaleEnabled
                            SliderDefaultsM3 {
                                id: scaleSlider
                                objectName: "textScaleSlider"
                                anchors.fill: parent
                                from: root.page.minScale
                                to: root.page.maxScale
                                value: root.page.textScale
                                onMoved: root.page.setTextScale(value)
                            }
                        }
                    }
                    Text {
                        id: scaleLabel
                        objectName: "textScaleLabel"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.page.scaleLabel
                        font: Theme.titleMedium
                        color: Theme.colors.onSurface
                    }
                }
            }
        }
    }
}
