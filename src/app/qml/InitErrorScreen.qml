import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Manager

// Shown in place of the application when start-up fails before the root
// view: the error and its stack trace, selectable, and a button that copies
// both. No retry and no exit: closing the window quits.
ApplicationWindow {
    id: root

    property string errorText: ""
    property string stackText: ""

    width: 680
    height: 580
    title: ""
    visible: true
    color: Theme.colors.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light

    header: Rectangle {
        height: 56
        color: Theme.colors.error
        Label {
            objectName: "initErrorTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: L10n.initErrorTitle
            color: Theme.colors.onError
            font: Theme.titleLarge
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth - 32
            x: 16
            y: 16
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                // The icon keeps its own box, so the layout never moves it
                // out of the row when the window is resized.
                Item {
                    objectName: "initErrorIconBox"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.minimumWidth: 32
                    Layout.alignment: Qt.AlignTop
                    SvgIcon {
                        anchors.fill: parent
                        source: "qrc:/qt/qml/Dravik/Manager/icons/report_problem.svg"
                        color: Theme.colors.error
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.initErrorMessage
                    wrapMode: Text.Wrap
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.colors.onSurface
                }
            }
            Item { Layout.preferredHeight: 24 }
            Label {
                text: L10n.errorDetails
                font.pixelSize: 15
                font.bold: true
                color: Theme.colors.onSurface
            }
            Item { Layout.preferredHeight: 8 }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: errorBody.implicitHeight + 24
                radius: 8
                color: Theme.alpha(Theme.colors.errorContainer, 0.5)
                border.color: Theme.alpha(Theme.colors.error, 0.5)
                TextEdit {
                    id: errorBody
                    objectName: "initErrorText"
                    anchors.fill: parent
                    anchors.margins: 12
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: root.errorText
                    font.weight: Font.DemiBold
                    color: Theme.colors.onErrorContainer
                }
            }
            Item { Layout.preferredHeight: 24 }
            Label {
                text: L10n.stackTraceLabel
                font.pixelSize: 15
                font.bold: true
                color: Theme.colors.onSurface
            }
            Item { Layout.preferredHeight: 8 }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: stackBody.implicitHeight + 24
                radius: 8
                color: InitErrorDetails.stackBoxColor(Theme.dark)
                border.color: InitErrorDetails.stackBoxBorder()
                TextEdit {
                    id: stackBody
                    objectName: "initErrorStack"
                    anchors.fill: parent
                    anchors.margins: 12
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: root.stackText
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Theme.colors.onSurface
                }
            }
            Item { Layout.preferredHeight: 80 }
        }
    }

    RoundButton {
        id: copyButton
        objectName: "copyDetails"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        radius: Theme.floatingButtonRadius
        Material.background: Theme.colors.error
        Material.foreground: Theme.colors.onError
        leftPadding: 16
        rightPadding: 20
        // The extended floating button in the error colour, drawn by every renderer.
        background: AppShape {
            implicitHeight: 56
            radius: Theme.floatingButtonRadius
            color: copyButton.down ? Qt.darker(Theme.colors.error, 1.1) : Theme.colors.error
        }
        contentItem: Row {
            spacing: 8
            SvgIcon {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/qt/qml/Dravik/Manager/icons/content_copy.svg"
                color: Theme.colors.onError
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.copyDetails
                color: Theme.colors.onError
            }
        }
        onClicked: {
            InitErrorDetails.copy(root.errorText, root.stackText)
            snack.open()
        }
    }

    Popup {
        id: snack
        objectName: "errorDetailsCopied"
        x: 16
        y: root.height - height - 16 - (root.header ? root.header.height : 0)
        width: root.width - 32
        closePolicy: Popup.NoAutoClose
        background: Rectangle { radius: Theme.snackBarRadius; color: Theme.colors.inverseSurface }
        contentItem: Label { text: L10n.errorDetailsCopied; color: Theme.colors.onInverseSurface }
        onOpened: snackTimer.restart()
        Timer { id: snackTimer; interval: 2000; onTriggered: snack.close() }
    }
}
