import QtQuick
import Dravik.Widgets

// The icon of the application that owns a connection, 44 x 44: the
// desktop's icon for its name when there is one, else the name's monogram on
// a tile; a change of name loads again (the previous picture stays until
// the new one is known).
Item {
    id: root

    property string packageName: ""
    readonly property int loads: privateState.loads
    readonly property bool themed: source.themed
    readonly property string monogram: source.monogram

    implicitWidth: 44
    implicitHeight: 44

    QtObject {
        id: privateState
        property int loads: 0
    }
    function load() {
        privateState.loads += 1
        source.packageName = root.packageName
    }
    Component.onCompleted: load()
    onPackageNameChanged: load()

    AppShape {
        objectName: "packageMonogram"
        anchors.fill: parent
        visible: !source.themed && source.monogram !== ""
        radius: 12
        color: Theme.colors.secondaryContainer
        Text {
            anchors.centerIn: parent
            text: source.monogram
            font.family: Theme.titleMedium.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.colors.onSecondaryContainer
        }
    }
    PackageIconSource {
        id: source
        anchors.fill: parent
        visible: themed
    }
}
