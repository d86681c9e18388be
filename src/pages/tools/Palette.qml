import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// The tonal palette picker: hue and chroma sliders over their gradients, the
// tone grid and the scheme preview of the picked colour.
Column {
    id: root

    required property PaletteModel model
    topPadding: 8
    bottomPadding: 8
    leftPadding: 16
    rightPadding: 16
    readonly property real innerWidth: width - leftPadding - rightPadding

    component GradientTrack: Item {
        id: track
        property var stops: []
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            gradient: Gradient {
                id: fill
                orientation: Gradient.Horizontal
            }
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.35)
            Component.onCompleted: track.rebuild()
        }
        Rectangle {
            x: 12
            y: parent.height - 2
            width: Math.max(0, parent.width - 24)
            height: 1
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        onStopsChanged: rebuild()
        function rebuild() {
            const list = []
            for (let i = 0; i < stops.length; ++i)
                list.push(stopComponent.createObject(fill, { position: stops.length > 1 ? i / (stops.length - 1) : 0, color: stops[i] }))
            fill.stops = list
        }
        Component { id: stopComponent; GradientStop {} }
    }

    SliderDefaultsM3 {
        objectName: "hueSlider"
        width: root.innerWidth
        from: 0
        to: 360
        value: root.model.hue
        trackHeight: 24
        thumbWidth: 6
        thumbHeight: 48
        thumbColor: root.model.hueThumb
        customTrack: Component { GradientTrack { stops: root.model.hueTrack } }
        onMoved: root.model.setHue(value)
    }
    Item { width: 1; height: 16 }
    SliderDefaultsM3 {
        objectName: "chromaSlider"
        width: root.innerWidth
        from: 0
        to: 10
        value: root.model.chromaSliderValue
        trackHeight: 24
        thumbWidth: 6
        thumbHeight: 48
        thumbColor: root.model.chromaThumb
        customTrack: Component { GradientTrack { stops: root.model.chromaTrack } }
        onMoved: root.model.setChroma(value)
    }
    Item { width: 1; height: 28 }
    Flow {
        id: toneGrid
        objectName: "toneGrid"
        width: root.innerWidth
        spacing: 8
        readonly property real side: root.model.toneSide(width)
        Repeater {
            model: root.model.tones
            delegate: Item {
                required property var modelData
                objectName: "tone" + modelData.tone
                width: toneGrid.side
                height: toneGrid.side
                AppShape {
                    anchors.fill: parent
                    radius: 8
                    color: modelData.color
                }
                Text {
                    anchors.centerIn: parent
                    text: modelData.tone
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: modelData.darkLabel ? "black" : "white"
                }
                AppShape {
                    objectName: "toneFrame"
                    visible: root.model.selectedTone === modelData.tone
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: 12
                    color: "transparent"
                    borderWidth: 4
                    borderColor: Theme.colors.primary
                }
                TapHandler { onTapped: root.model.selectTone(modelData.tone) }
            }
        }
    }
    Item { width: 1; height: 16 }
    InfoHeader { width: root.innerWidth; label: L10n.preview; inset: 0 }
    SeededScheme {
        id: previewScheme
        primaryColor: root.model.qcolor
        hasPrimaryColor: true
        dark: Theme.dark
    }
    Flow {
        id: preview
        objectName: "schemePreview"
        width: root.innerWidth
        spacing: 8
        readonly property real chipWidth: root.model.previewWidth(width)
        Repeater {
            model: [
                ["primary", "onPrimary", "Primary"], ["secondary", "onSecondary", "Secondary"],
                ["tertiary", "onTertiary", "Tertiary"], ["error", "onError", "Error"],
                ["surface", "onSurface", "Surface"], ["primaryContainer", "onPrimaryContainer", "Primary\nCont."],
                ["secondaryContainer", "onSecondaryContainer", "Secondary\nCont."],
                ["tertiaryContainer", "onTertiaryContainer", "Tertiary\nCont."]
            ]
            delegate: AppShape {
                required property var modelData
                width: preview.chipWidth
                height: 44
                radius: 8
                color: previewScheme.colors[modelData[0]]
                Text {
                    anchors.fill: parent
                    anchors.margins: 2
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: modelData[2]
                    font.pixelSize: 9
                    color: previewScheme.colors[modelData[1]]
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
