import QtQuick
import QtWebEngine

// The payment page's browser: every navigation is reported before it happens
// and followed only where navigationFilter allows it, main-frame loads with their start, progress, stop and
// errors, and device requests, which the page answers. Mixed content keeps
// the engine's default (blocked).
Item {
    id: root
    property url url
    // function(url, mainFrame) -> bool: whether a navigation is followed.
    // Unset, nothing is followed.
    property var navigationFilter: null
    readonly property bool canGoBack: web.canGoBack

    signal loadStarted(string url)
    signal loadProgress(int percent)
    signal loadStopped(string url)
    signal loadFailed(bool mainFrame, string kind, string description)
    signal navigationRequested(string url)
    signal permissionRequested(string origin, int feature)

    function goBack() { web.goBack() }
    function reload() { web.reload() }
    // feature: PaymentWebViewModel's Feature.
    function answerPermission(origin, feature, granted) {
        const asked = web.asked[origin + "|" + feature]
        if (asked !== undefined)
            web.grantFeaturePermission(origin, asked, granted)
    }

    function errorDomainName(domain) {
        switch (domain) {
        case WebEngineView.InternalErrorDomain: return "WebEngineView.InternalErrorDomain"
        case WebEngineView.ConnectionErrorDomain: return "WebEngineView.ConnectionErrorDomain"
        case WebEngineView.CertificateErrorDomain: return "WebEngineView.CertificateErrorDomain"
        case WebEngineView.HttpErrorDomain: return "WebEngineView.HttpErrorDomain"
        case WebEngineView.FtpErrorDomain: return "WebEngineView.FtpErrorDomain"
        case WebEngineView.DnsErrorDomain: return "WebEngineView.DnsErrorDomain"
        }
        return "WebEngineView.UnknownErrorDomain"
    }
    function featureKind(feature) {
        switch (feature) {
        case WebEngineView.MediaVideoCapture: return 0
        case WebEngineView.MediaAudioCapture: return 1
        case WebEngineView.MediaAudioVideoCapture: return 2
        case WebEngineView.Geolocation: return 3
        case WebEngineView.Notifications: return 4
        case WebEngineView.DesktopVideoCapture:
        case WebEngineView.DesktopAudioVideoCapture: return 5
        }
        return 6
    }

    WebEngineView {
        id: web
        // The engine's feature of each open request, by origin and kind.
        property var asked: ({})
        anchors.fill: parent
        url: root.url
        onNavigationRequested: function(request) {
            const address = request.url.toString()
            root.navigationRequested(address)
            const follow = root.navigationFilter !== null && root.navigationFilter(address, request.isMainFrame)
            request.action = follow ? WebEngineNavigationRequest.AcceptRequest : WebEngineNavigationRequest.IgnoreRequest
        }
        onLoadingChanged: function(info) {
            const address = info.url.toString()
            if (info.status === WebEngineView.LoadStartedStatus) {
                root.loadStarted(address)
            } else if (info.status === WebEngineView.LoadFailedStatus) {
                root.loadFailed(true, root.errorDomainName(info.errorDomain), info.errorString)
                root.loadStopped(address)
            } else {
                root.loadStopped(address)
            }
        }
        onLoadProgressChanged: root.loadProgress(web.loadProgress)
        onFeaturePermissionRequested: function(origin, feature) {
            const kind = root.featureKind(feature)
            const key = origin.toString() + "|" + kind
            web.asked[key] = feature
            root.permissionRequested(origin.toString(), kind)
        }
    }
}
