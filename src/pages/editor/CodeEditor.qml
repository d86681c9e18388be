import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Editor

// The code area: a gutter of line numbers and fold marks (a tap folds the
// block a line opens), the highlighted
// text (no wrapping), the shared scroll bar and the selection's context
// menu (copy, paste, cut, select all, as they apply).
Item {
    id: root

    property alias text: area.text
    property alias area: area
    property string language: "javascript"
    property FindController find: null
    readonly property CodeEditorModel model: editorModel
    readonly property bool canUndo: area.canUndo
    readonly property bool canRedo: area.canRedo

    function undo() { area.undo() }
    function redo() { area.redo() }
    function replaceAll(text) { editorModel.replaceAll(text) }
    // Folds or unfolds the block opening on line (from 0); a cursor left
    // inside the folded lines goes to the end of the fold's first line.
    function toggleFold(line) {
        if (!editorModel.toggleFold(line))
            return
        if (editorModel.isHiddenAt(area.cursorPosition) || editorModel.isHiddenAt(area.selectionEnd)) {
            const end = editorModel.lineEnd(line)
            area.select(end, end)
            area.cursorPosition = end
        }
    }
    // The current find match: marked over the text (the user's cursor and
    // selection stay as they are) and scrolled into view.
    property int matchStart: -1
    property int matchLength: 0
    function showMatch(start, length) {
        if (start >= 0)
            editorModel.revealPosition(start)
        matchStart = start
        matchLength = length
        if (start < 0)
            return
        const r = area.positionToRectangle(start)
        if (r.y < flick.contentY)
            flick.contentY = Math.max(0, r.y - 8)
        else if (r.y + r.height > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, r.y + r.height - flick.height + 8)
        const x = gutter.width + r.x
        if (x < flick.contentX + gutter.width)
            flick.contentX = Math.max(0, r.x - 16)
        else if (x > flick.contentX + flick.width - 16)
            flick.contentX = Math.min(flick.contentWidth - flick.width, x - flick.width + 48)
    }

    CodeEditorModel {
        id: editorModel
        document: area.textDocument
        language: root.language
    }
    FontMetrics { id: metrics; font: area.font }

    Rectangle {
        anchors.fill: parent
        color: "#fafafa"
    }
    Flickable {
        id: flick
        objectName: "codeFlick"
        anchors.fill: parent
        clip: true
        contentWidth: gutter.width + area.implicitWidth + 16
        contentHeight: Math.max(area.implicitHeight, height)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CommonScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        Item {
            id: gutter
            width: numbers.implicitWidth + 12 + 20
            height: Math.max(area.implicitHeight, flick.height)
            Rectangle { anchors.fill: parent; color: "#f0f0f0" }
            Text {
                id: numbers
                objectName: "lineNumbers"
                x: 8
                y: area.topPadding
                horizontalAlignment: Text.AlignRight
                // The numbers of the lines shown: a folded block's lines are skipped.
                text: editorModel.gutterNumbers
                font: area.font
                color: "#9d9d9f"
                lineHeightMode: Text.FixedHeight
                lineHeight: metrics.lineSpacing
            }
            // A mark beside each line that opens a block: a tap folds or
            // unfolds it.
            Repeater {
                model: editorModel.foldMarks
                delegate: Item {
                    id: mark
                    required property var modelData
                    objectName: "foldMark_" + modelData.line
                    readonly property bool folded: modelData.folded
                    x: numbers.x + numbers.implicitWidth + 2
                    y: area.topPadding + modelData.row * metrics.lineSpacing
                    width: 20
                    height: metrics.lineSpacing
                    Text {
                        anchors.centerIn: parent
                        text: mark.folded ? "›" : "⌄"
                        font.pixelSize: 14
                        color: mark.folded ? "#4078f2" : "#9d9d9f"
                    }
                    // A mouse area, not a tap handler: it keeps the press, so a
                    // tap never reaches what lies under the editor's sheet.
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.toggleFold(mark.modelData.line)
                    }
                }
            }
        }
        TextArea {
            id: area
            objectName: "codeArea"
            x: gutter.width
            width: Math.max(implicitWidth, flick.width - gutter.width)
            height: Math.max(implicitHeight, flick.height)
            leftPadding: 8
            rightPadding: 16
            topPadding: 8
            wrapMode: TextEdit.NoWrap
            selectByMouse: true
            persistentSelection: true
            textFormat: TextEdit.PlainText
            font: editorModel.codeFont(Theme.bodyLarge, 1)
            color: "#383a42"
            selectionColor: "#d0dcf5"
            selectedTextColor: "#383a42"
            background: null
            onTextChanged: if (root.find) root.find.setText(text)
            onSelectedTextChanged: menu.selectionMoved()
            // The cursor moved into a folded block (keys, a click): it opens.
            onCursorPositionChanged: editorModel.revealPosition(cursorPosition)

            // After a folded line, what it hides: a tap unfolds it.
            Repeater {
                model: editorModel.foldMarks
                delegate: Rectangle {
                    required property var modelData
                    readonly property rect end: area.positionToRectangle(modelData.lineEnd)
                    objectName: "foldedTail_" + modelData.line
                    visible: modelData.folded
                    x: end.x + 6
                    y: end.y + (end.height - height) / 2
                    width: 28
                    height: Math.max(12, end.height - 6)
                    radius: 4
                    color: "#e6e8ee"
                    Text {
                        anchors.centerIn: parent
                        text: "⋯"
                        font.pixelSize: 12
                        color: "#696c77"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.toggleFold(parent.parent.modelData.line)
                    }
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: function(point) { menu.openAt(point.position) }
            }
            Rectangle {
                objectName: "currentMatch"
                readonly property rect first: area.positionToRectangle(Math.max(0, root.matchStart))
                readonly property rect last: area.positionToRectangle(Math.max(0, root.matchStart + root.matchLength))
                visible: root.matchStart >= 0 && root.find && root.find.active && root.matchStart + root.matchLength <= area.length
                x: first.x
                y: first.y
                width: Math.max(2, (last.y === first.y ? last.x : area.width - area.rightPadding) - first.x)
                height: first.height
                color: "#40f2c94c"
                border.color: "#c9a227"
                radius: 2
                z: -1
            }
        }
    }

    // The context menu of the selection.
    Popup {
        id: menu
        objectName: "codeContextMenu"
        property bool justOpened: false
        property var entries: []
        padding: 4
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        function refresh() {
            entries = editorModel.contextEntries(area.selectionStart, area.selectionEnd, area.length)
        }
        function openAt(position) {
            refresh()
            if (entries.length === 0)
                return
            const p = area.mapToItem(root, position.x, position.y)
            x = Math.min(p.x, root.width - implicitWidth - 8)
            y = Math.max(0, p.y - implicitHeight - 8)
            justOpened = true
            open()
        }
        function selectionMoved() {
            if (!visible)
                return
            if (justOpened) {
                justOpened = false
                refresh()
                return
            }
            if (area.selectionStart === area.selectionEnd)
                close()
            else
                refresh()
        }
        background: Rectangle {
            radius: 8
            color: Theme.colors.surfaceContainerHigh
            border.color: Theme.colors.outlineVariant
        }
        contentItem: Row {
            spacing: 2
            Repeater {
                model: menu.entries
                delegate: Button {
                    required property string modelData
                    objectName: "context_" + modelData
                    flat: true
                    text: modelData === "copy" ? L10n.copy : modelData === "paste" ? L10n.paste
                        : modelData === "cut" ? L10n.cut : L10n.selectAll
                    onClicked: {
                        if (modelData === "copy") area.copy()
                        else if (modelData === "paste") area.paste()
                        else if (modelData === "cut") area.cut()
                        else area.selectAll()
                        menu.close()
                        area.forceActiveFocus()
                    }
                }
            }
        }
    }
}
