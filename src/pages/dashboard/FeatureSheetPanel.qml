import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The feature sheet's content in the kit's sheet: the offered cards of the
// page that opened it. Its own file, opened by address, so the page's first
// frame does not wait for the cards' types.
AdaptiveSheetScaffold {
    id: root

    // The dashboard page that opened the sheet (its campus card slot and its
    // shortcut and switch requests).
    required property Item page

    objectName: "featureSheet"
    title: L10n.feature
    implicitHeight: 64 + features.contentHeight

    FeatureSheet {
        id: features
        width: parent.width
        height: parent.height
        campusCard: root.page.campusCard
        onShortcutRequested: name => root.page.shortcutRequested(name)
        onSwitchOptionsRequested: kind => root.page.openSwitchOptions(kind)
        onDetectionTipRequested: Dashboard.showDetectionTip()
    }
}
