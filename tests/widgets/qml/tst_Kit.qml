import QtQuick
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 600
    height: 400

    Component { id: chip; CommonChip { label: "Chip" } }
    Component { id: tile; ColorSchemeBox {} }
    Component { id: tip; TooltipText { text: "A text that is far too long for a narrow slot"; font: Theme.bodyMedium; maximumLineCount: 1 } }
    Component { id: red; Rectangle { objectName: "red"; implicitWidth: 10; implicitHeight: 10 } }
    Component { id: blue; Rectangle { objectName: "blue"; implicitWidth: 20; implicitHeight: 20 } }
    Component { id: switcher; FadeScaleBox {} }
    Component { id: chevron; CommonExpandIcon {} }
    Component { id: shape; AppShape { x: 10.5; y: 20; width: 80.5; height: 40; radius: 16; color: "#ff0000" } }
    Component {
        id: mask
        DisabledMask {
            Rectangle { objectName: "masked"; width: 40; height: 20; color: "red" }
        }
    }

    TestCase {
        name: "Kit"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The grey effect's file is made with the first grey drawn: never
        // with the software renderer (which dims instead), and with shader
        // effects only once the mask is disabled. It greys the content
        // through the content's layer.
        function test_disabled_grey_made_on_first_use() {
            const soft = createTemporaryObject(mask, root, { isDisabled: true })
            waitForRendering(soft)
            verify(!soft.shaderEffects) // these tests draw with the software renderer
            compare(soft.greyEffect, null)
            const softBox = findNamed(soft, "masked").parent
            compare(softBox.opacity, 0.5)
            verify(!softBox.layer.enabled)

            const shaded = createTemporaryObject(mask, root, { shaderEffects: true })
            const box = findNamed(shaded, "masked").parent
            compare(shaded.greyEffect, null)
            verify(!box.layer.enabled)
            shaded.isDisabled = true
            verify(shaded.greyEffect !== null)
            compare(shaded.greyEffect.status, Component.Ready)
            verify(box.layer.enabled)
            compare(box.layer.effect, shaded.greyEffect)
            compare(box.opacity, 1)
            // The effect: lifted brightness over a full desaturation.
            const effect = shaded.greyEffect.createObject(null)
            verify(effect !== null)
            fuzzyCompare(effect.brightness, 30 / 255, 1e-6)
            verify(effect.layer.enabled)
            effect.destroy()
            // Enabled again: plain content, the component kept for next time.
            const made = shaded.greyEffect
            shaded.isDisabled = false
            verify(!box.layer.enabled)
            shaded.isDisabled = true
            compare(shaded.greyEffect, made)
        }

        // The theme's copies of the Qt namespace's values that the first
        // pages' items take (cursor, focus policy, mouse button).
        function test_qt_values_of_the_theme_data() {
            return [
                { tag: "pointing hand", value: Theme.pointingHandCursor, expected: Qt.PointingHandCursor },
                { tag: "strong focus", value: Theme.strongFocus, expected: Qt.StrongFocus },
                { tag: "no focus", value: Theme.noFocus, expected: Qt.NoFocus },
                { tag: "back button", value: Theme.backButton, expected: Qt.BackButton },
            ]
        }
        function test_qt_values_of_the_theme(data) {
            compare(data.value, data.expected)
        }

        function test_chip_insets() {
            const plain = createTemporaryObject(chip, root)
            const deletable = createTemporaryObject(chip, root, { deletable: true })
            // 8 + 8 around the label; 8 + 4 + icon 14 + 6 with the close icon.
            compare(deletable.implicitWidth - plain.implicitWidth, 16)
            compare(plain.radius, 8)
            compare(plain.borderColor, Theme.colors.outlineVariant)
        }

        function test_tooltip_only_when_cut() {
            const wide = createTemporaryObject(tip, root, { width: 1000 })
            verify(!wide.overflows)
            const narrow = createTemporaryObject(tip, root, { width: 60 })
            verify(narrow.overflows)
        }

        function test_scheme_tile_marks() {
            const system = createTemporaryObject(tile, root, { width: 88, height: 88 })
            verify(findNamed(system, "pickerIcon").visible)
            verify(findNamed(system, "selectIcon") === null)
            const blue = createTemporaryObject(tile, root, { width: 88, height: 88, hasPrimaryColor: true, primaryColor: "#1976D2", isSelected: true })
            verify(!findNamed(blue, "pickerIcon").visible)
            verify(findNamed(blue, "selectIcon") !== null)
            const green = createTemporaryObject(tile, root, { width: 88, height: 88, hasPrimaryColor: true, primaryColor: "#4CAF50" })
            verify(blue.colors.primary !== green.colors.primary)
        }

        function test_switcher_swaps_at_once_under_reduced_motion() {
            const box = createTemporaryObject(switcher, root, { sourceComponent: red, key: "red" })
            compare(box.item.objectName, "red")
            box.sourceComponent = blue
            box.key = "blue"
            compare(box.item.objectName, "blue")
            compare(box.item.parent.opacity, 1)
            compare(box.item.parent.scale, 1)
        }

        function test_chevron_turns_half() {
            const icon = createTemporaryObject(chevron, root, { isExpanded: true })
            compare(icon.rotation, 180)
            icon.isExpanded = false
            compare(icon.rotation, 0)
        }

        // A shape is drawn where it lies, with its corners cut, and drawn
        // again when its colour, its size or its border changes.
        function test_shape_follows_its_colour_size_and_border() {
            const item = createTemporaryObject(shape, root)
            waitForRendering(root)
            function at(x, y) { return grabImage(root).pixel(item.x + x, item.y + y) }
            compare(at(40, 20), Qt.rgba(1, 0, 0, 1))
            verify(at(0.5, 0.5).g > 0.5) // the corner is cut: the window shows
            item.color = "#0000ff"
            waitForRendering(root)
            compare(at(40, 20), Qt.rgba(0, 0, 1, 1))
            item.width = 200
            waitForRendering(root)
            compare(at(180, 20), Qt.rgba(0, 0, 1, 1))
            verify(at(199.5, 0.5).r > 0.5)
            item.borderColor = "#00ff00"
            item.borderWidth = 4
            waitForRendering(root)
            compare(at(100, 1), Qt.rgba(0, 1, 0, 1))
            compare(at(100, 20), Qt.rgba(0, 0, 1, 1))
        }
    }
}
