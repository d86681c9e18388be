import QtQuick
import Dravik.Widgets

// A selectable row of a grouped list: a round check at the end; while the
// list is selecting, a tap toggles the row instead of opening it.
DecorationListItem {
    id: root

    property bool isSelecting: false
    signal selectToggled()
    signal opened()

    // 16 on the left only; the round check brings its own room.
    leftContentPadding: 16
    rightContentPadding: 12
    onTapped: isSelecting ? root.selectToggled() : root.opened()
    trailing: Component {
        Rectangle {
            objectName: "roundCheck"
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: root.isSelected ? root.colors.primary : "transparent"
            border.width: root.isSelected ? 0 : 2
            border.color: root.colors.outline
            SvgIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: root.isSelected
                source: "check"
                color: root.colors.onPrimary
            }
            TapHandler { onTapped: root.selectToggled() }
        }
    }
}
