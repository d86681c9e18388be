import QtQuick
import QtWebEngine
import QtWebChannel
import Dravik.Chat

// The embedded web view of a chat: the controller's off-the-record profile
// (its document-start scripts and user agent), the web channel object
// "chatBridge", no file-address access, no mixed content and no zoom. Its
// events go to the controller, which answers through the view. Navigations
// are followed only where the controller allows them.
WebEngineView {
    id: view

    required property ChatController controller

    objectName: "chatWebView"
    profile: controller.profile
    backgroundColor: "white"
    webChannel: channel
    settings.allowRunningInsecureContent: false
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    settings.javascriptCanOpenWindows: false
    settings.focusOnNavigationEnabled: false

    WebChannel {
        id: channel
        registeredObjects: [bridge]
    }
    ChatBridge {
        id: bridge
        WebChannel.id: "chatBridge"
    }

    function domainName(domain) {
        switch (domain) {
        case WebEngineView.InternalErrorDomain: return "InternalErrorDomain"
        case WebEngineView.ConnectionErrorDomain: return "ConnectionErrorDomain"
        case WebEngineView.CertificateErrorDomain: return "CertificateErrorDomain"
        case WebEngineView.HttpErrorDomain: return "HttpErrorDomain"
        case WebEngineView.FtpErrorDomain: return "FtpErrorDomain"
        case WebEngineView.DnsErrorDomain: return "DnsErrorDomain"
        default: return "NoErrorDomain"
        }
    }

    Component.onCompleted: controller.attachView(view, bridge)
    onLoadingChanged: function(request) {
        if (request.status === WebEngineView.LoadStartedStatus)
            view.controller.loadStarted()
        else if (request.status === WebEngineView.LoadSucceededStatus)
            view.controller.loadFinished(true, "", "")
        else if (request.status === WebEngineView.LoadFailedStatus)
            view.controller.loadFinished(false, domainName(request.errorDomain), request.errorString)
    }
    onUrlChanged: controller.viewUrlChanged(url)
    onJavaScriptConsoleMessage: function(level, message, lineNumber, sourceID) {
        view.controller.consoleMessage(level, message)
    }
    onFeaturePermissionRequested: function(securityOrigin, feature) {
        const media = feature === WebEngineView.MediaAudioCapture || feature === WebEngineView.MediaVideoCapture
                   || feature === WebEngineView.MediaAudioVideoCapture
        view.controller.permissionRequested(securityOrigin, feature, media)
    }
    onFileDialogRequested: function(request) {
        request.accepted = true
        const path = view.controller.pickForDialog()
        if (path !== "")
            request.dialogAccept([path])
        else
            request.dialogReject()
    }
    onNavigationRequested: function(request) {
        const follow = view.controller.allowNavigation(request.url, request.isMainFrame)
        request.action = follow ? WebEngineNavigationRequest.AcceptRequest : WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: function(request) { view.controller.newWindowRequested(request.requestedUrl) }
    onZoomFactorChanged: if (zoomFactor !== 1.0) zoomFactor = 1.0

    Connections {
        target: view.controller
        function onPermissionDecided(origin, feature, granted) { view.grantFeaturePermission(origin, feature, granted) }
    }
}
