import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Chat

// The Crisp chat: the website id first (its error with Retry, or a progress
// ring), then the chat view at most 559 wide on white, its loading cover and
// its error panel with the counted retry.
Rectangle {
    id: root

    required property CrispChatController controller

    objectName: "crispChatPage"
    color: "white"

    ChatErrorPanel {
        anchors.fill: parent
        visible: root.controller.pageError !== ""
        showIcon: false
        text: root.controller.pageError
        buttonText: L10n.retry
        onRetry: root.controller.resolveWebsiteId()
    }
    CommonBusyIndicator {
        anchors.centerIn: parent
        visible: root.controller.pageError === "" && root.controller.websiteId === ""
        running: visible && Window.window !== null && Window.window.visible
    }
    Item {
        id: chatArea
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 559)
        height: parent.height
        visible: root.controller.pageError === "" && root.controller.websiteId !== ""

        Loader {
            id: viewLoader
            anchors.fill: parent
            active: root.controller.viewReady && root.controller.loadState !== ChatController.Error
            sourceComponent: ChatWebView { controller: root.controller }
        }
        ChatLoadingCover {
            anchors.fill: parent
            visible: root.controller.loadState === ChatController.Loading
        }
        ChatErrorPanel {
            anchors.fill: parent
            visible: root.controller.loadState === ChatController.Error
            text: root.controller.errorText !== "" ? root.controller.errorText : L10n.loadingFailed
            showButton: root.controller.canRetry
            buttonText: root.controller.retryLabel
            onRetry: root.controller.retry()
        }
    }
    // A new view replaces the old one after a retry.
    property int generation: controller.viewGeneration
    onGenerationChanged: { viewLoader.active = false; viewLoader.active = Qt.binding(function() {
        return root.controller.viewReady && root.controller.loadState !== ChatController.Error }) }
}
