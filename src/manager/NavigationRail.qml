import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Manager

// The side bar: 32 px, the application icon, 12 px, one destination per
// navigation item (labels always shown), 16 px, the settings button, 16 px.
Rectangle {
    id: root

    implicitWidth: 88
    color: Theme.colors.surfaceContainer

    Column {
        id: top
        anchors.top: parent.top
        anchors.topMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        // The application icon: a tile of the highest surface-container
        // colour, 8 inside, the icon at 34 x 34 moved up by 1.
        AppShape {
            objectName: "appIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 50
            height: 50
            radius: 16
            color: Theme.colors.surfaceContainerHighest
            Image {
                x: 8
                y: 7
                width: 34
                height: 34
                source: "qrc:/assets/images/icon.png"
                sourceSize: Qt.size(68, 68)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: top.bottom
        anchors.topMargin: 12
        anchors.bottom: settingsButton.top
        anchors.bottomMargin: 16
        width: parent.width
        contentHeight: destinations.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: destinations
            width: parent.width
            spacing: 4
            Repeater {
                model: Shell.navigation
                delegate: Item {
                    id: destination
                    required property int index
                    required property string label
                    required property string icon
                    required property string text
                    required property bool selected
                    objectName: "rail_" + label
                    width: destinations.width
                    height: 64
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    // A stop of the keyboard's focus chain: Space or Enter
                    // goes to the page; the focus is drawn around the indicator.
                    activeFocusOnTab: true
                    Keys.onPressed: event => {
                        if (event.isAutoRepeat)
                            return
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            event.accepted = true
                            Shell.toPage(destination.label)
                        }
                    }

                    Rectangle {
                        id: indicator
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 4
                        width: 40
                        height: 40
                        radius: 20
                        visible: destination.selected
                        color: Theme.dark ? Theme.alpha(Theme.colors.primary, 0.2) : Theme.colors.primaryContainer
                    }
                    AppShape {
                        objectName: "focusRing"
                        anchors.centerIn: indicator
                        width: 48
                        height: 48
                        radius: 24
                        visible: destination.activeFocus
                        color: Theme.alpha(Theme.colors.onSurface, 0.08)
                        borderColor: Theme.colors.primary
                        borderWidth: 2
                    }
                    SvgIcon {
                        anchors.centerIn: indicator
                        width: destination.selected ? 26 : 24
                        height: width
                        source: destination.icon
                        color: destination.selected
                               ? (Theme.dark ? Theme.alpha(Theme.colors.primary, 0.9) : Theme.colors.onPrimaryContainer)
                               : Theme.alpha(Theme.colors.onSurfaceVariant, Theme.dark ? 0.6 : 0.65)
                    }
                    Text {
                        anchors.top: indicator.bottom
                        anchors.topMargin: 2
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: destination.text
                        font.family: Theme.labelMedium.family
                        font.pixelSize: 12
                        font.bold: destination.selected
                        color: destination.selected ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurfaceVariant, 0.85)
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Theme.pointingHandCursor
                        onClicked: Shell.toPage(destination.label)
                    }
                }
            }
        }
    }

    ToolButton {
        id: settingsButton
        objectName: "settingsButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        ToolTip.visible: hovered
        ToolTip.text: L10n.settings
        contentItem: SvgIcon {
            implicitWidth: 24
            implicitHeight: 24
            source: "qrc:/qt/qml/Dravik/Manager/icons/settings.svg"
            color: Theme.colors.onSurfaceVariant
        }
        onClicked: Shell.openSettings()
    }
}
