import QtQuick
import QtWebEngine
import QtWebChannel
import Dravik.Login

// One web check: the page of the site key (transparent), its token handed
// over through the channel object "bridge". reCAPTCHA v3 runs its check once
// the page has loaded for the first time.
WebEngineView {
    id: root

    // "recaptchaV2", "recaptchaV3" or "turnstile".
    property string kind: "turnstile"
    property string siteKey: ""
    property bool started: false
    readonly property string html: kind === "turnstile" ? CaptchaPages.turnstile(siteKey)
                                 : kind === "recaptchaV3" ? CaptchaPages.recaptchaV3(siteKey) : CaptchaPages.recaptchaV2(siteKey)
    signal tokenReceived(string token)

    backgroundColor: "transparent"
    webChannel: channel

    WebChannel {
        id: channel
        registeredObjects: [bridge]
    }
    CaptchaBridge {
        id: bridge
        WebChannel.id: "bridge"
        handler: root.kind === "turnstile" ? "cfToken" : "recaptchaToken"
        onToken: (value) => root.tokenReceived(value)
    }
    onLoadingChanged: (request) => {
        if (request.status === WebEngineView.LoadSucceededStatus && root.kind === "recaptchaV3" && !root.started) {
            root.started = true
            root.runJavaScript("runRecaptcha();")
        }
    }
    Component.onCompleted: if (html !== "") loadHtml(html, CaptchaPages.baseUrl())
}
