import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The e-mail field limited to allowed domains: the user types the part
// before "@" and picks the suffix from the menu at the field's end.
AuthFormField {
    id: root

    property var suffixes: []
    property string initialSuffix: ""
    property string selectedSuffix: AuthKit.initialSuffix(suffixes, initialSuffix)
    readonly property string resolvedEmail: AuthKit.resolvedEmail(text, selectedSuffix)

    inputMethodHints: Qt.ImhEmailCharactersOnly
    suffixWidth: AuthKit.suffixSlotWidth(suffixes, field.font)
    onSuffixesChanged: selectedSuffix = AuthKit.initialSuffix(suffixes, initialSuffix)
    onInitialSuffixChanged: selectedSuffix = AuthKit.initialSuffix(suffixes, initialSuffix)
    onEdited: (typed) => {
        const kept = AuthKit.usernamePart(typed)
        if (kept !== typed) {
            root.text = kept
            root.field.cursorPosition = kept.length
        }
    }
    suffix: Component {
        Item {
            objectName: "suffixSlot"
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: Math.min(implicitWidth, root.suffixWidth - 26)
                    text: root.selectedSuffix
                    elide: Text.ElideRight
                    font.pixelSize: 15 * Theme.textScale
                    color: Theme.colors.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
                SvgIcon {
                    width: 20
                    height: 20
                    source: AuthKit.icon("arrow_drop_down")
                    color: Theme.colors.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            TapHandler { onTapped: menu.opened ? menu.close() : menu.open() }
            Menu {
                id: menu
                objectName: "suffixMenu"
                // Wide enough for the longest suffix, its right edge on the field's.
                width: AuthKit.suffixSlotWidth(root.suffixes, root.field.font) + 96
                x: parent.width - width + 4
                y: parent.height + 6
                background: Rectangle {
                    implicitWidth: 200
                    radius: 12
                    color: Theme.colors.surfaceContainerHigh
                    border.width: 1
                    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)
                }
                Repeater {
                    model: root.suffixes
                    MenuItem {
                        required property string modelData
                        text: modelData
                        // Every entry keeps the check's place, so the suffixes line up.
                        icon.source: AuthKit.icon("check")
                        // (A transparent colour would draw the icon uncoloured.)
                        icon.color: modelData === root.selectedSuffix ? Theme.colors.primary : Theme.colors.surfaceContainerHigh
                        onTriggered: if (modelData !== root.selectedSuffix) root.selectedSuffix = modelData
                    }
                }
            }
        }
    }
}
