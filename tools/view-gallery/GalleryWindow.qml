import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// The gallery's window for the kit's pages, the shell's overlays and the
// dashboard's cards. The view gallery sets its size and the page label.
ApplicationWindow {
    id: root

    property string pageLabel: "gallery"

    width: 1000
    height: 720
    visible: false // shown by the start-up once it is attached (or kept hidden on a silent launch)
    title: "Dravik"
    color: Theme.colors.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.colors.primary
    Material.primary: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface

    KitGallery {
        anchors.fill: parent
        visible: !overlayPages.handles && !shellPage.active && root.pageLabel !== "dashboard-cards"
    }
    // The navigator pages, and the window's root navigator.
    KitOverlayGallery {
        id: overlayPages
        anchors.fill: parent
        page: root.pageLabel
        visible: !shellPage.active
    }

    // The shell's overlays ("toasts", "updates") come from Dravik.Manager.
    Loader {
        id: shellPage
        anchors.fill: parent
        active: root.pageLabel === "toasts" || root.pageLabel === "updates"
        Component.onCompleted: if (active) setSource("qrc:/qt/qml/Dravik/Gallery/ShellGallery.qml", {"pageLabel": root.pageLabel})
    }

    // The dashboard's cards (module Dravik.Dashboard, a layer above the kit).
    Loader {
        anchors.fill: parent
        active: root.pageLabel === "dashboard-cards"
        source: "qrc:/qt/qml/Dravik/Gallery/DashboardGallery.qml"
    }
}
