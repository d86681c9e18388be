import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Chat

// The Chatwoot chat: the widget once the stored conversation token is read,
// a cover with "Loading..." until its first page has loaded, and an error
// panel whose Retry makes a new view with fresh state.
Rectangle {
    id: root

    required property ChatwootChatController controller

    objectName: "chatwootChatPage"
    color: "white"

    Loader {
        id: viewLoader
        anchors.fill: parent
        active: root.controller.viewReady && root.controller.loadState !== ChatController.Error
        sourceComponent: ChatWebView { controller: root.controller }
    }
    ChatLoadingCover {
        anchors.fill: parent
        visible: root.controller.covering && root.controller.loadState !== ChatController.Error
        text: L10n.loading
    }
    ChatErrorPanel {
        anchors.fill: parent
        visible: root.controller.loadState === ChatController.Error
        text: root.controller.errorText
        buttonText: L10n.retry
        onRetry: root.controller.retry()
    }
    property int generation: controller.viewGeneration
    onGenerationChanged: { viewLoader.active = false; viewLoader.active = Qt.binding(function() {
        return root.controller.viewReady && root.controller.loadState !== ChatController.Error }) }
}
