import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.About

// The about page: the version and the one-line description on a header card
// (a long press on the version badge, then six quick taps, switches developer
// mode on), and the manual update check.
BaseScaffold {
    id: root

    readonly property AboutPageModel model: pageModel

    title: L10n.about
    objectName: "aboutView"

    AboutPageModel { id: pageModel }
    Component.onDestruction: pageModel.detach()

    Flickable {
        ScrollBar.vertical: CommonScrollBar {}
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 32
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 16

            Item {
                id: header
                width: parent.width
                height: headerContent.height + 56

                Rectangle {
                    // The soft shadow below the card.
                    anchors.fill: card
                    anchors.topMargin: 4
                    anchors.bottomMargin: -4
                    radius: card.radius
                    color: Theme.alpha(Theme.colors.shadow, Theme.dark ? 0.3 : 0.1)
                }
                Rectangle {
                    id: card
                    anchors.fill: parent
                    radius: 24
                    color: Theme.colors.primaryContainer
                    clip: true

                    Rectangle {
                        width: 140; height: 140; radius: 70
                        x: parent.width - 90; y: -50
                        color: Theme.alpha(Theme.colors.onPrimaryContainer, 0.08)
                    }
                    Rectangle {
                        width: 110; height: 110; radius: 55
                        x: -40; y: parent.height - 60
                        color: Theme.alpha(Theme.colors.onPrimaryContainer, 0.06)
                    }
                    GridPainter {
                        anchors.fill: parent
                        color: Theme.alpha(Theme.colors.onPrimaryContainer, 0.1)
                    }
                    Column {
                        id: headerContent
                        anchors.centerIn: parent
                        width: parent.width - 40
                        spacing: 16

                        Rectangle {
                            id: badge
                            objectName: "versionBadge"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: badgeRow.width + 28
                            height: badgeRow.height + 14
                            radius: height / 2
                            color: Theme.alpha(Theme.colors.surface, 0.6)
                            Row {
                                id: badgeRow
                                anchors.centerIn: parent
                                spacing: 6
                                SvgIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18; height: 18
                                    source: "qrc:/qt/qml/Dravik/About/icons/verified.svg"
                                    color: Theme.colors.primary
                                }
                                Text {
                                    objectName: "versionText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: pageModel.versionText
                                    font: Theme.titleMedium
                                    color: Theme.colors.primary
                                }
                            }
                            // The hidden gesture: a long press arms, then taps count.
                            MouseArea {
                                objectName: "versionGesture"
                                anchors.fill: parent
                                onPressAndHold: pageModel.detector.longPress()
                                onClicked: pageModel.detector.tap()
                            }
                        }
                        Rectangle {
                            width: parent.width
                            height: descText.height + 24
                            radius: 12
                            color: Theme.alpha(Theme.colors.surface, 0.35)
                            Text {
                                id: descText
                                objectName: "descText"
                                anchors.centerIn: parent
                                width: parent.width - 24
                                text: L10n.desc
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                font: Theme.bodyMedium
                                color: Theme.colors.onPrimaryContainer
                            }
                        }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.colors.outlineVariant
            }

            FeatureCard {
                objectName: "checkUpdateCard"
                width: parent.width
                title: L10n.checkUpdate
                iconSource: "qrc:/qt/qml/Dravik/About/icons/system_update.svg"
                busy: pageModel.checking
                onClicked: pageModel.checkUpdate()
            }
        }
    }
}
