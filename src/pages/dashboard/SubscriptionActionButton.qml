import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// One outlined button of the subscription card's action section: a leading
// icon (a small spinner while loading) and a one-line label that elides.
// Compact when several share a row. Disabled when it has no action.
AbstractButton {
    id: root

    property url iconSource
    property string label
    property bool compact: false
    property bool emphasize: false
    property color emphasizeBg: Theme.colors.errorContainer
    property color emphasizeFg: Theme.colors.onErrorContainer
    property bool loading: false
    property bool hasAction: true

    readonly property bool dark: Theme.dark
    readonly property real iconSize: compact ? 14 : 15
    readonly property color fg: emphasize ? emphasizeFg : Theme.colors.onSurface
    readonly property color bg: emphasize ? emphasizeBg
                                          : (dark ? Theme.alpha(Theme.colors.surfaceContainerHigh, 0.45) : Theme.colors.surface)
    readonly property color edge: emphasize ? Theme.alpha(emphasizeFg, 0.55)
                                            : (dark ? Theme.alpha(Theme.colors.outline, 0.5) : Theme.alpha(Theme.colors.primary, 0.75))

    enabled: hasAction
    leftPadding: compact ? 8 : 12
    rightPadding: compact ? 8 : 12
    topPadding: compact ? 7 : 8
    bottomPadding: compact ? 7 : 8
    implicitHeight: Math.max(compact ? 36 : 38, contentRow.implicitHeight + topPadding + bottomPadding)
    implicitWidth: contentRow.implicitWidth + leftPadding + rightPadding
    hoverEnabled: true

    background: Rectangle {
        radius: 10
        color: root.down ? Qt.darker(root.bg, root.dark ? 0.9 : 1.05) : root.bg
        border.width: 1
        border.color: root.edge
        opacity: root.enabled || root.loading ? 1 : 0.6
    }
    contentItem: Item {
        id: box
        Row {
            id: contentRow
            anchors.centerIn: parent
            spacing: 6
            Item {
                id: glyphBox
                width: root.iconSize; height: root.iconSize
                anchors.verticalCenter: parent.verticalCenter
                SvgIcon {
                    anchors.fill: parent
                    visible: !root.loading
                    source: root.iconSource
                    color: root.fg
                }
                // The spinner is made while a step runs.
                Loader {
                    anchors.fill: parent
                    active: root.loading
                    sourceComponent: Item {
                        CommonBusyIndicator {
                            objectName: "actionSpinner"
                            anchors.centerIn: parent
                            width: root.iconSize + 8; height: root.iconSize + 8
                            visible: !Theme.reducedMotion
                            running: visible
                            color: Theme.colors.primary
                        }
                        // Under reduced motion: a still ring.
                        Rectangle {
                            objectName: "actionStillSpinner"
                            anchors.fill: parent
                            visible: Theme.reducedMotion
                            radius: width / 2
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.colors.primary
                        }
                    }
                }
            }
            Text {
                objectName: "actionLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, box.width - glyphBox.width - contentRow.spacing)
                text: root.label
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: root.compact ? 11.5 * Theme.textScale : 12.5 * Theme.textScale
                font.weight: Font.DemiBold
                font.letterSpacing: 0.15
                color: root.fg
            }
        }
    }
}
