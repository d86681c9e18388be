import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Knowledge

// What a knowledge page shows instead of its content, in this order: the
// progress ring while loading, the error (icon, text, Retry), or the empty
// text (with the article icon when emptyIcon). Hidden when content shows.
Item {
    id: root

    required property var model
    property bool empty: false
    property bool emptyIcon: true
    readonly property bool showsContent: !model.loading && !model.hasError && !empty
    signal retryRequested()

    visible: !showsContent

    CommonBusyIndicator {
        objectName: "loadingView"
        anchors.centerIn: parent
        visible: root.model.loading
        running: visible && Window.window !== null && Window.window.visible
    }

    Column {
        objectName: "errorView"
        visible: !root.model.loading && root.model.hasError
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 16
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48; height: 48
            source: "qrc:/qt/qml/Dravik/Knowledge/icons/error.svg"
            color: Theme.colors.error
        }
        Text {
            objectName: "errorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.model.errorText
            font: Theme.bodyMedium
            color: Theme.colors.error
            wrapMode: Text.Wrap
        }
        // A filled button: refresh icon and "Retry" on the primary colour.
        AbstractButton {
            id: retry
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            leftPadding: 20
            rightPadding: 24
            topPadding: 10
            bottomPadding: 10
            text: L10n.retry
            onClicked: root.retryRequested()
            contentItem: Row {
                spacing: 8
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    source: "qrc:/qt/qml/Dravik/Knowledge/icons/refresh.svg"
                    color: Theme.colors.onPrimary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: retry.text
                    font: Theme.labelLarge
                    color: Theme.colors.onPrimary
                }
            }
            background: Rectangle {
                implicitHeight: 40
                radius: height / 2
                color: retry.down ? Qt.darker(Theme.colors.primary, 1.15) : Theme.colors.primary
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }

    Column {
        objectName: "emptyView"
        visible: !root.model.loading && !root.model.hasError && root.empty
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 16
        SvgIcon {
            visible: root.emptyIcon
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64
            source: "qrc:/qt/qml/Dravik/Knowledge/icons/article.svg"
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.noKnowledge
            font: Theme.bodyLarge
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
