import QtQuick
import Dravik.Login

// An inline web check of the form's width; each non-empty token goes to
// tokenReceived while the view is shown.
Item {
    id: root

    property string kind: "turnstile"
    property string siteKey: ""
    property real viewHeight: 72
    readonly property bool shown: CaptchaPages.usable(siteKey)
    readonly property string trimmedKey: CaptchaPages.trimmed(siteKey)
    signal tokenReceived(string token)

    // A fresh check (the last token was used up).
    function reload() {
        if (!shown)
            return
        view.active = false
        view.active = Qt.binding(() => root.shown)
    }

    implicitHeight: shown ? viewHeight : 0
    visible: shown
    onTrimmedKeyChanged: {
        view.active = false
        view.active = Qt.binding(() => root.shown)
    }

    // The web view by address, with the check's inputs, so the page loads
    // the web engine only when a check is shown.
    Loader {
        id: view
        anchors.fill: parent
        active: root.shown
        function show() {
            if (active)
                setSource(CaptchaPages.webViewSource(), {kind: root.kind, siteKey: root.trimmedKey})
            else
                source = ""
        }
        onActiveChanged: show()
        Component.onCompleted: show()
        onLoaded: {
            item.kind = Qt.binding(() => root.kind)
            item.siteKey = Qt.binding(() => root.trimmedKey)
            item.tokenReceived.connect(root.tokenReceived)
        }
    }
}
