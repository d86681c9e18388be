import QtQuick
import Dravik.Widgets

// The core's log level row of the settings pages: the level of the core
// settings patch, one of debug, info, warning, error and silent. binding
// reads and writes the level's name.
ConfigOptionsItem {
    text: L10n.logLevel
    options: ["debug", "info", "warning", "error", "silent"]
}
