import QtQuick
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: cardComponent
        CommonCard {
            width: 200
            Text { text: "body"; height: 40 }
        }
    }
    Component {
        id: actionCard
        CommonCard {
            width: 200
            onClicked: {}
            Text { text: "action"; height: 40 }
        }
    }
    Component {
        id: seeded
        SeededScheme { hasPrimaryColor: true; primaryColor: "#4CAF50" }
    }
    Component {
        id: overlay
        Rectangle { objectName: "overlay"; color: "red" }
    }

    TestCase {
        name: "CommonCard"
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

        function test_borders_follow_the_state_table() {
            const plain = createTemporaryObject(cardComponent, root, { type: CardType.Plain })
            compare(plain.background.borderColor, Theme.colors.surfaceContainerHighest)
            compare(plain.background.borderWidth, 1)
            const filled = createTemporaryObject(cardComponent, root, { type: CardType.Filled })
            compare(filled.background.borderWidth, 0)
            const filledError = createTemporaryObject(cardComponent, root, { type: CardType.Filled, isError: true })
            compare(filledError.background.borderColor, Theme.colors.error)
            const selected = createTemporaryObject(cardComponent, root, { type: CardType.Plain, isSelected: true })
            compare(selected.background.borderColor, Theme.colors.primary)
            compare(selected.background.color, Theme.colors.secondaryContainer)
        }

        function test_card_follows_its_own_scheme() {
            const scheme = createTemporaryObject(seeded, root)
            const card = createTemporaryObject(cardComponent, root, { colors: scheme.colors })
            compare(card.background.color, scheme.colors.surfaceContainerLow)
            const light = String(card.background.color)
            scheme.dark = true
            verify(scheme.colors.dark)
            compare(card.background.color, scheme.colors.surfaceContainerLow)
            verify(String(card.background.color) !== light)
        }

        // A card with an action, pressed.
        function test_pressed_card_shows_the_active_border() {
            const card = createTemporaryObject(actionCard, root, { type: CardType.Plain })
            waitForRendering(card)
            mousePress(card, 10, 10)
            compare(card.background.borderColor, Theme.alpha(Theme.colors.primary, 0.6))
            mouseRelease(card, 10, 10)
            compare(card.background.borderColor, Theme.colors.surfaceContainerHighest)
        }

        function test_select_widget_only_while_selected() {
            const card = createTemporaryObject(cardComponent, root, { selectWidget: overlay })
            verify(findNamed(card, "overlay") === null)
            card.isSelected = true
            verify(findNamed(card, "overlay") !== null)
        }

        function test_header_and_radius() {
            const card = createTemporaryObject(cardComponent, root, { infoLabel: "Header" })
            compare(card.background.radius, 16)
            verify(card.implicitHeight > 40 + 16)
            const round = createTemporaryObject(cardComponent, root, { radius: 24 })
            compare(round.background.radius, 24)
        }

        function test_card_without_action_takes_no_taps() {
            const card = createTemporaryObject(cardComponent, root, { interactive: false })
            const spy = createTemporaryObject(spyComponent, root, { target: card })
            mouseClick(card, 10, 10)
            compare(spy.count, 0)
            card.interactive = true
            mouseClick(card, 10, 10)
            compare(spy.count, 1)
        }

        // A card without an action shows no hover, focus or press; one with
        // an onClicked handler does.
        function test_only_a_card_with_an_action_reacts() {
            const still = createTemporaryObject(cardComponent, root, { y: 0 })
            verify(!still.hasAction)
            verify(!still.reacts)
            compare(still.focusPolicy, Qt.NoFocus)
            const quiet = String(still.look.border)
            mouseMove(still, 10, 10)
            mousePress(still, 10, 10)
            compare(String(still.look.border), quiet)
            mouseRelease(still, 10, 10)

            const active = createTemporaryObject(actionCard, root, { y: 200 })
            verify(active.hasAction)
            verify(active.reacts)
            compare(active.focusPolicy, Qt.StrongFocus)
            const idle = String(active.look.border)
            mouseMove(active, 10, 10)
            tryVerify(function() { return active.hovered })
            verify(String(active.look.border) !== idle)
        }

        function test_entrance_under_reduced_motion_shows_at_once() {
            verify(Theme.reducedMotion)
            const card = createTemporaryObject(cardComponent, root, { enterAnimation: true })
            compare(card.opacity, 1)
            compare(card.scale, 1)
        }
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "clicked" }
    }
}
