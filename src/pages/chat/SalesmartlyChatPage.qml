import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Chat

// The Salesmartly chat page: its view once the stored chat state is read, a
// white cover while a document loads, and the error panel with the counted
// retry.
Rectangle {
    id: root

    required property SalesmartlyChatController controller

    objectName: "salesmartlyChatPage"
    color: "white"

    CommonBusyIndicator {
        anchors.centerIn: parent
        visible: !root.controller.viewReady
        running: visible && Window.window !== null && Window.window.visible
    }
    Loader {
        id: viewLoader
        anchors.fill: parent
        active: root.controller.viewReady && root.controller.loadState !== ChatController.Error
        sourceComponent: ChatWebView { controller: root.controller }
    }
    ChatLoadingCover {
        anchors.fill: parent
        visible: root.controller.viewReady && root.controller.loadState === ChatController.Loading
    }
    ChatErrorPanel {
        anchors.fill: parent
        visible: root.controller.loadState === ChatController.Error
        text: root.controller.errorText !== "" ? root.controller.errorText : L10n.loadingFailed
        showButton: root.controller.canRetry
        buttonText: root.controller.retryLabel
        onRetry: root.controller.retry()
    }
    property int generation: controller.viewGeneration
    onGenerationChanged: { viewLoader.active = false; viewLoader.active = Qt.binding(function() {
        return root.controller.viewReady && root.controller.loadState !== ChatController.Error }) }
}
