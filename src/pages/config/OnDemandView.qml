import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Config

// Wi-Fi names on which the app switches its running state, and the location
// permission without which the Wi-Fi name stays hidden. The selection
// belongs to this opening of the page.
BaseScaffold {
    id: root
    objectName: "onDemandView"
    title: L10n.onDemand

    readonly property OnDemandModel model: ssids
    OnDemandModel { id: ssids }

    CommonPopScope {
        // Back first clears a selection and keeps the page.
        onBlockedPop: function() { return !ssids.handleBack() }
    }

    function openEditor(editing) {
        const list = ssids.names()
        const entry = (Overlays.root() || Overlays.nearest(root)).openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml", {
            title: editing === undefined ? L10n.addSsid : L10n.editSsid,
            value: editing === undefined ? "" : editing,
            maxLength: ssids.ssidMaxLength,
            validator: function(text) { return ssids.ssidError(list, text, editing) } })
        entry.finished.connect(function(result, hasResult) {
            if (hasResult && root)
                ssids.submit(editing, result)
        })
    }

    // The authorise button keeps one width in both states.
    Button { id: grantedLabel; visible: false; flat: true; text: L10n.authorized }
    Button { id: askLabel; visible: false; flat: true; text: L10n.tapToAuthorize }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: body.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: CommonScrollBar {}

        Column {
            id: body
            width: flick.width

            ListHeader {
                width: parent.width
                title: L10n.prerequisites
                isFirst: true
            }
            AppShape {
                x: 16
                width: parent.width - 32
                height: permission.implicitHeight + 32
                radius: 16
                color: Theme.colors.surfaceContainer
                Column {
                    id: permission
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        width: parent.width
                        text: L10n.locationPermission
                        font: Theme.titleMedium
                        color: Theme.colors.onSurface
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: L10n.locationPermissionDesc
                        font: Theme.bodyMedium
                        color: Theme.colors.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "authorizeButton"
                        anchors.right: parent.right
                        width: Math.max(grantedLabel.implicitWidth, askLabel.implicitWidth)
                        flat: true
                        text: ssids.granted ? L10n.authorized : L10n.tapToAuthorize
                        Material.foreground: ssids.granted ? Theme.colors.primary : Theme.colors.error
                        onClicked: ssids.requestPermission()
                    }
                }
            }
            ListHeader {
                width: parent.width
                title: L10n.excludeSsids
                subtitle: L10n.excludeSsidsDesc
                actions: [
                    CommonFilledButton {
                        objectName: "addSsidButton"
                        visible: !ssids.selecting
                        text: L10n.add
                        tonal: true
                        onClicked: root.openEditor(undefined)
                    },
                    ToolButton {
                        objectName: "deleteSsidsButton"
                        visible: ssids.selecting
                        icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg"
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.delete_
                        onClicked: ssids.deleteSelected()
                    },
                    CommonFilledButton {
                        objectName: "selectAllSsidsButton"
                        visible: ssids.selecting
                        text: L10n.selectAll
                        onClicked: ssids.selectAll()
                    }
                ]
            }
            NullStatus {
                objectName: "ssidsEmpty"
                visible: ssids.count === 0
                width: parent.width
                height: 280
                label: L10n.ssidsEmpty
                illustration: NullStatusIllustration.Wifi
                illustrationSize: 120
            }
            ReorderableList {
                id: list
                objectName: "ssidList"
                visible: ssids.count > 0
                width: parent.width
                height: contentHeight + topMargin + bottomMargin
                topMargin: 4
                bottomMargin: 16
                model: ssids
                // A long name on two lines, whole in a tooltip when cut.
                titleMaxLines: 2
                onRowTapped: function(row) {
                    if (ssids.selecting)
                        ssids.toggleSelected(row)
                    else
                        root.openEditor(ssids.nameAt(row))
                }
            }
        }
    }
}
