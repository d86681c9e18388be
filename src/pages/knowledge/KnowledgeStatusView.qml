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

    BusyIndicator {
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
        Button {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            highlighted: true
            text: L10n.retry
            icon.source: "qrc:/qt/qml/Dravik/Knowledge/icons/refresh.svg"
            onClicked: root.retryRequested()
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
