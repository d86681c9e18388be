import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Chat

// The customer-service chat in its frame titled "Online customer service":
// the chat page of the controller's kind. Closing the frame closes the chat
// (its state is saved as far as the controller can).
Item {
    id: root

    property ChatController controller: null

    objectName: "customerServicePage"
    implicitWidth: 450
    implicitHeight: 680

    Component.onCompleted: if (controller) controller.start()
    Component.onDestruction: if (controller) controller.dispose()

    CommonScaffold {
        anchors.fill: parent
        title: L10n.onlineCustomerService
        Loader {
            anchors.fill: parent
            sourceComponent: !root.controller ? null
                           : root.controller.kind === "crisp" ? crispPage
                           : root.controller.kind === "chatwoot" ? chatwootPage : salesmartlyPage
        }
    }
    Component { id: crispPage; CrispChatPage { controller: root.controller } }
    Component { id: chatwootPage; ChatwootChatPage { controller: root.controller } }
    Component { id: salesmartlyPage; SalesmartlyChatPage { controller: root.controller } }
}
