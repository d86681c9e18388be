import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.About

// The developer page: developer mode itself, then the options: the log page
// switch, the core's log level, the message and log tests, clearing all data
// and pruning orphan files.
BaseScaffold {
    id: root

    readonly property DeveloperPageModel model: pageModel

    title: L10n.developerMode
    objectName: "developerView"

    DeveloperPageModel { id: pageModel }

    Flickable {
        ScrollBar.vertical: CommonScrollBar {}
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 16

            AppShape {
                // The filled card of the one switch.
                width: parent.width
                height: modeRow.implicitHeight
                radius: Theme.cardRadius
                color: Theme.card(CardType.Filled, false, false, false, Theme.colors, Theme.colors.revision).background
                ListItem {
                    id: modeRow
                    objectName: "developerModeRow"
                    width: parent.width
                    kind: "toggle"
                    text: L10n.developerMode
                    isOn: pageModel.developerMode
                    onToggled: value => pageModel.setDeveloperMode(value)
                }
            }

            SettingsSection {
                // The rows stand 16 in from the section's sides themselves.
                x: -16
                width: parent.width + 32
                title: L10n.options
                style: "cards"
                ListItem {
                    objectName: "logcatRow"
                    kind: "toggle"
                    text: L10n.logcat
                    subtitle: L10n.logcatDesc
                    isOn: pageModel.openLogs
                    onToggled: value => pageModel.setOpenLogs(value)
                }
                LogLevelItem {
                    objectName: "logLevelRow"
                    binding: pageModel.logLevel
                }
                ListItem {
                    objectName: "messageTestRow"
                    text: L10n.messageTest
                    onTapped: pageModel.messageTest()
                }
                ListItem {
                    objectName: "logsTestRow"
                    text: L10n.logsTest
                    onTapped: pageModel.logsTest()
                }
                ListItem {
                    objectName: "clearDataRow"
                    text: L10n.clearData
                    onTapped: pageModel.clearData()
                }
                ListItem {
                    objectName: "pruneCacheRow"
                    text: L10n.pruneCache
                    onTapped: pageModel.pruneCache()
                }
            }
        }
    }
}
