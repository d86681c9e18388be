import QtQuick
import Dravik.Widgets
import Dravik.Config

// The core's log level: one of debug, info, warning, error, silent.
ConfigOptionsItem {
    objectName: "logLevelItem"
    binding: ConfigSettings.binding("logLevel")
    text: L10n.logLevel
    options: ConfigSettings.logLevelNames
}
