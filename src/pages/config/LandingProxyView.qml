import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// The chain proxies: an information box, then one card per entry with its
// menu (edit, delete) and the enable or disable button, busy until the
// profile has been set up again.
BaseScaffold {
    id: root
    objectName: "landingProxyView"

    property LandingProxyPage page: ownPage
    title: L10n.landingProxy

    LandingProxyPage { id: ownPage }
    Component.onCompleted: page.load()

    function openEditor(id) {
        const host = Overlays.nearest(root) || Overlays.root()
        const entry = host.openExtend("qrc:/qt/qml/Dravik/Config/LandingProxyEditPage.qml",
                                      { entry: id === "" ? ({}) : root.page.entry(id) }, 400, true)
        entry.finished.connect(function(result, hasResult) {
            if (hasResult && root && result)
                root.page.put(result)
        })
    }

    actions: [
        AbstractButton {
            id: addButton
            objectName: "addButton"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            implicitHeight: 36
            implicitWidth: addText.implicitWidth + 32
            text: L10n.add
            onClicked: root.openEditor("")
            background: Rectangle { radius: height / 2; color: Theme.colors.secondaryContainer }
            contentItem: Text {
                id: addText
                text: addButton.text
                font: Theme.labelLarge
                color: Theme.colors.onSecondaryContainer
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    ]

    CommonBusyIndicator {
        anchors.centerIn: parent
        visible: root.page.loading
        running: visible
    }
    Column {
        objectName: "landingEmpty"
        visible: !root.page.loading && root.page.empty
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            source: "qrc:/qt/qml/Dravik/Widgets/icons/swap_horiz.svg"
            color: Theme.colors.outline
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.landingProxyNoItems
            font: Theme.titleMedium
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.landingProxyAddHint
            font: Theme.bodyMedium
            color: Theme.colors.outline
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "landingNotice"
            width: parent.width
            visible: root.page.notice !== ""
            horizontalAlignment: Text.AlignHCenter
            text: root.page.notice
            font: Theme.bodySmall
            color: Theme.colors.error
            wrapMode: Text.Wrap
        }
    }
    ListView {
        id: list
        objectName: "landingList"
        visible: !root.page.loading && !root.page.empty
        anchors.fill: parent
        clip: true
        spacing: 12
        topMargin: 8
        bottomMargin: 20
        model: root.page.items
        ScrollBar.vertical: CommonScrollBar {}
        header: Column {
            x: 16
            width: list.width - 32
            bottomPadding: 12
            spacing: 8
            Rectangle {
                width: parent.width
                height: info.implicitHeight + 24
                radius: 12
                color: Theme.dark ? Theme.alpha("#2196f3", 0.16) : "#e3f2fd"
                Row {
                    x: 12
                    y: 12
                    spacing: 10
                    SvgIcon {
                        width: 20
                        height: 20
                        source: "qrc:/qt/qml/Dravik/Widgets/icons/info.svg"
                        color: "#1e88e5"
                    }
                    Text {
                        id: info
                        width: list.width - 32 - 54
                        text: L10n.landingProxyInfo
                        font: Theme.bodySmall
                        color: Theme.colors.onSurface
                        wrapMode: Text.Wrap
                    }
                }
            }
            Text {
                objectName: "landingNoticeList"
                width: parent.width
                visible: root.page.notice !== ""
                text: root.page.notice
                font: Theme.bodySmall
                color: Theme.colors.error
                wrapMode: Text.Wrap
            }
        }
        delegate: LandingProxyCard {
            required property var modelData
            required property int index
            objectName: "landing" + index
            x: 16
            width: list.width - 32
            entry: modelData
            busy: root.page.busyId === modelData.id
            onActivate: root.page.activate(modelData.id)
            onEdit: root.openEditor(modelData.id)
            onRemove: root.page.remove(modelData.id)
        }
    }
}
