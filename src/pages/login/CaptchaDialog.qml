import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// "Security verification": the web check in a dialog a tap outside does not
// close; it closes with the token, or with none on Cancel.
CommonDialog {
    id: root

    property string siteKey: ""
    // "turnstile" (320 x 120) or "recaptchaV3" (280 x 72).
    property string kind: "turnstile"

    title: L10n.securityVerification
    CaptchaWebView {
        objectName: "captchaWebView"
        width: root.kind === "turnstile" ? 320 : 280
        height: root.kind === "turnstile" ? 120 : 72
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        kind: root.kind
        siteKey: root.siteKey
        onTokenReceived: (token) => Overlays.safeNestedPop(root, token)
    }
    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: L10n.cancel
            onClicked: Overlays.safeNestedPop(root, undefined)
        }
    ]
}
