import QtQuick
import Dravik.Widgets

// The short form of the page scaffold: title, actions and body, never loading.
CommonScaffold {
    isLoading: false
}
