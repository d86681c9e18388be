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

    Loader {
        id: view
        anchors.fill: parent
        active: root.shown
        sourceComponent: CaptchaWebView {
            kind: root.kind
            siteKey: root.trimmedKey
            onTokenReceived: (token) => root.tokenReceived(token)
        }
    }
}
