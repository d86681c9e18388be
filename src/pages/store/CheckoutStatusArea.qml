import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// Under the checkout dialog's body: the check's spinner, the orange status
// note, or the scan hint (CheckoutDialogModel.StatusArea).
Item {
    id: root
    property int area: CheckoutDialogModel.None
    property string message: ""
    property color warning

    implicitHeight: area === CheckoutDialogModel.Checking ? checking.implicitHeight
                    : area === CheckoutDialogModel.Message ? note.implicitHeight
                    : area === CheckoutDialogModel.ScanHint ? scan.implicitHeight : 0

    RowLayout {
        id: checking
        objectName: "checkingRow"
        visible: root.area === CheckoutDialogModel.Checking
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        CommonBusyIndicator { Layout.preferredWidth: 20; Layout.preferredHeight: 20; running: checking.visible }
        Label { text: L10n.checkpaymentstatus; color: Theme.colors.onSurfaceVariant; font: Theme.bodyMedium }
    }
    Rectangle {
        id: note
        objectName: "statusNote"
        visible: root.area === CheckoutDialogModel.Message
        width: parent.width
        implicitHeight: noteRow.implicitHeight + 20
        radius: 10
        color: Qt.alpha(root.warning, 0.12)
        border.width: 1
        border.color: Qt.alpha(root.warning, 0.4)
        RowLayout {
            id: noteRow
            x: 12; y: 10
            width: parent.width - 24
            spacing: 8
            SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Store/icons/info.svg"; color: root.warning }
            Label { objectName: "statusNoteText"; Layout.fillWidth: true; wrapMode: Text.Wrap; text: root.message; color: root.warning; font: Theme.bodyMedium }
        }
    }
    RowLayout {
        id: scan
        objectName: "scanHint"
        visible: root.area === CheckoutDialogModel.ScanHint
        width: parent.width
        spacing: 8
        SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Store/icons/touch.svg"; color: Theme.colors.onSurfaceVariant }
        Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.scancodetopay; color: Theme.colors.onSurfaceVariant; font: Theme.bodySmall }
    }
}
