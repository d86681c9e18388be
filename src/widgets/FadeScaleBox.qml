import QtQuick
import Dravik.Widgets

// Switches its content (sourceComponent) whenever key changes.
ContentSwitcher {
    mode: ContentSwitcher.FadeScale
    alignment: Qt.AlignLeft | Qt.AlignVCenter
}
