import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A settings row. kind chooses what a tap does:
//   "plain"   tapped()
//   "toggle"  toggled(!isOn) (the switch too); shows isOn
//   "radio"   tapped(); a radio control leading, selected
//   "options" an OptionsDialog; chosen(value) or chosen(undefined)
//   "input"   an InputDialog; submitted(text) or submitted(undefined)
//   "open"    the page: on mobile grown out of the row (container
//             transform), otherwise a side sheet of maxWidth; closed(result)
// The row keeps no value of its own: its owner rebinds isOn/value.
ItemDelegate {
    id: root

    property string kind: "plain"
    property string subtitle: ""
    // Lines the subtitle may take before it is cut; 0: all it needs (a
    // description wraps whole in every language).
    property int subtitleMaxLines: 0
    property string leadingIcon: ""
    property Component trailingItem: null
    property real minTileHeight: 56
    // In a grouped section: where the row sits (ItemPosition), -1 when plain.
    property int itemPosition: -1
    // toggle / radio
    property bool isOn: false
    property bool selected: false
    // options / input
    property string dialogTitle: text
    property var options: []
    property var value
    property var textOf: function(v) { return String(v) }
    property string suffixText: ""
    property var resetValue
    property var validator: null
    property int maxLength: 0
    // input: TextInput.Password hides what is typed.
    property int echoMode: TextInput.Normal
    // open
    property var page: null
    property var pageProperties: ({})
    property real maxWidth: 360
    property bool blur: true

    signal tapped()
    signal toggled(bool value)
    signal chosen(var value)
    signal submitted(var text)
    signal closed(var result)

    implicitHeight: Math.max(minTileHeight, column.implicitHeight + 24)
    leftPadding: kind === "radio" ? 12 : 16
    rightPadding: kind === "toggle" ? 8 : 16

    function dialogHost() { return Overlays.root() || Overlays.nearest(root) }

    onClicked: {
        switch (kind) {
        case "toggle": root.toggled(!root.isOn); break
        case "options": {
            const entry = dialogHost().openDialog("qrc:/qt/qml/Dravik/Widgets/OptionsDialog.qml",
                { title: root.dialogTitle, options: root.options, value: root.value, textOf: root.textOf })
            entry.finished.connect(function(result, hasResult) { root.chosen(hasResult ? result : undefined) })
            break
        }
        case "input": {
            const props = { title: root.dialogTitle, value: String(root.value === undefined ? "" : root.value),
                            suffixText: root.suffixText, validator: root.validator, maxLength: root.maxLength,
                            echoMode: root.echoMode }
            if (root.resetValue !== undefined)
                props.resetValue = root.resetValue
            const entry = dialogHost().openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml", props)
            entry.finished.connect(function(result, hasResult) { root.submitted(hasResult ? result : undefined) })
            break
        }
        case "open": {
            if (Overlays.isMobileView(root)) {
                container.open()
            } else {
                const entry = dialogHost().openExtend(root.page, root.pageProperties, root.maxWidth, root.blur)
                entry.finished.connect(function(result, hasResult) { root.closed(hasResult ? result : undefined) })
            }
            break
        }
        default: root.tapped()
        }
    }
    OpenContainer {
        id: container
        anchors.fill: parent
        tappable: false
        page: root.page
        pageProperties: root.pageProperties
        onClosed: function(result, hasResult) { root.closed(hasResult ? result : undefined) }
    }

    AppShape {
        z: -1
        anchors.fill: parent
        visible: root.itemPosition >= 0
        radius: root.itemPosition === ItemPosition.Middle ? 4 : 16
        color: Theme.colors.surfaceContainer
    }
    contentItem: Item {
        implicitHeight: column.implicitHeight
        Row {
            id: lead
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            RadioButton {
                visible: root.kind === "radio"
                checked: root.selected
                focusPolicy: Qt.NoFocus
                padding: 0
                onClicked: root.clicked()
            }
            SvgIcon {
                visible: root.leadingIcon !== ""
                width: 24
                height: 24
                source: root.leadingIcon
                color: Theme.colors.onSurfaceVariant
            }
        }
        Column {
            id: column
            x: lead.width > 0 ? lead.width + (root.kind === "radio" ? 8 : 16) : 0
            width: parent.width - x - tail.width - (tail.width > 0 ? 8 : 0)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "rowTitle"
                width: parent.width
                text: root.text
                font: Theme.bodyLarge
                color: Theme.colors.onSurface
                elide: Text.ElideRight
            }
            Text {
                objectName: "rowSubtitle"
                width: parent.width
                visible: text !== ""
                text: root.subtitle
                font: Theme.bodyMedium
                color: Theme.colors.onSurfaceVariant
                elide: Text.ElideRight
                maximumLineCount: root.subtitleMaxLines > 0 ? root.subtitleMaxLines : 1000
                wrapMode: Text.Wrap
            }
        }
        Row {
            id: tail
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            CommonSwitch {
                objectName: "rowSwitch"
                visible: root.kind === "toggle"
                checked: root.isOn
                onToggled: value => root.toggled(value)
            }
            Loader {
                active: root.trailingItem !== null
                sourceComponent: root.trailingItem
            }
        }
    }
}
