import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Dashboard

// The dashboard page over demonstration cells (the view gallery's
// "dashboard-*" pages). The subscription card and the proxy selector are
// stand-ins.
ApplicationWindow {
    id: root

    property string pageLabel: "dashboard"
    readonly property bool signedIn: pageLabel !== "dashboard-signed-out"
    // "dashboard-features": the feature sheet opened over the page, on the
    // window's navigator below.
    Component.onCompleted: if (pageLabel === "dashboard-features") Qt.callLater(page.openFeatures)

    width: 1000
    height: 720
    visible: false
    title: "Dravik"
    color: Theme.colors.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.colors.primary
    Material.primary: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface

    DashboardPage {
        id: page
        anchors.fill: parent
        subscriptionCard: Component {
            Column {
                spacing: 2
                Text {
                    text: root.signedIn ? "ann@example.com" : L10n.login
                    font: Theme.titleSmall
                    color: Theme.colors.onSurface
                }
                Text {
                    text: root.signedIn ? "Premium · 120 GB / 200 GB" : L10n.noPlan
                    width: parent.width
                    elide: Text.ElideRight
                    font: Theme.bodySmall
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
        proxySelector: root.signedIn ? selector : null
        noticeBar: Component {
            Text {
                x: 16
                width: parent ? parent.width - 32 : 0
                height: 28
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: "Maintenance on Sunday 02:00–03:00"
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
    Component {
        id: selector
        Item {
            implicitHeight: 40
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "GLOBAL · Amsterdam 01"
                font: Theme.bodyMedium
                color: Theme.colors.onSurface
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "86 ms"
                font: Theme.labelMedium
                color: Theme.colors.primary
            }
        }
    }

    // The navigator the page's sheets open on, as in the app.
    Navigator {
        objectName: "rootNavigator"
        anchors.fill: parent
        root: true
        backdrop: page
    }
}
