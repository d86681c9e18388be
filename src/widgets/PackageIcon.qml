import QtQuick

// The icon of the application that owns a connection, 44 × 44. This
// platform has no source of such icons: a change of name only clears the
// icon, so the box stays empty.
Item {
    id: root

    property string packageName: ""
    readonly property int loads: privateState.loads
    readonly property var icon: privateState.icon

    implicitWidth: 44
    implicitHeight: 44

    QtObject {
        id: privateState
        property int loads: 0
        property var icon: null
    }
    function load() {
        privateState.loads += 1
        privateState.icon = null
    }
    Component.onCompleted: load()
    onPackageNameChanged: load()
}
