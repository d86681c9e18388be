import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets

Item {
    id: root
    width: 600
    height: 500

    Component { id: row; DecorationListItem { width: 300; title: "Title" } }
    Component { id: selectable; SelectedDecorationListItem { width: 300; title: "Row" } }
    Component { id: packageIcon; PackageIcon {} }
    Component { id: cached; ImageCacheWidget { width: 40; height: 40; fallback: Component { Rectangle { objectName: "fallback" } } } }
    Component {
        id: minIcons
        CommonMinIconButtonTheme {
            ToolButton { objectName: "tool"; icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/close.svg" }
        }
    }
    Component {
        id: minFilled
        CommonMinFilledButtonTheme {
            Button { objectName: "filled"; text: "OK" }
        }
    }
    Component { id: plainButton; Button { text: "OK" } }
    Component {
        id: provided
        ItemPositionProvider {
            position: ItemPosition.End
            DecorationListItem { objectName: "providedRow"; width: 300; title: "Provided" }
        }
    }
    Component {
        id: lifted
        DragProxyDecorator {
            progress: 1
            DecorationListItem { objectName: "liftedRow"; width: 300; title: "Lifted"; itemPosition: ItemPosition.StartAndEnd }
        }
    }
    Component { id: ink; TvInkTarget { width: 80; height: 40 } }
    Component { id: passThrough; TvInputScope { Rectangle { objectName: "inner"; width: 30; height: 20 } } }
    Component {
        id: modelList
        ListView {
            width: 300
            height: 400
            model: DecorationListModel { id: rows }
            delegate: DecorationListItem {
                required title
                required itemPosition
                width: 300
            }
        }
    }

    TestCase {
        name: "Rows"
        when: windowShown

        function test_corners_and_divider_by_position() {
            const alone = createTemporaryObject(row, root, { itemPosition: ItemPosition.StartAndEnd })
            compare(alone.background.topLeftRadius, 24)
            compare(alone.background.bottomRightRadius, 24)
            verify(!findChild(alone, "divider").visible)
            const middle = createTemporaryObject(row, root, { itemPosition: ItemPosition.Middle })
            compare(middle.background.topLeftRadius, 0)
            compare(middle.background.bottomLeftRadius, 0)
            verify(findChild(middle, "divider").visible)
            const none = createTemporaryObject(row, root)
            compare(none.background.topLeftRadius, 0)
            verify(findChild(none, "divider").visible)
            const first = createTemporaryObject(row, root, { itemPosition: ItemPosition.Start })
            compare(first.background.topLeftRadius, 24)
            compare(first.background.bottomLeftRadius, 0)
            const last = createTemporaryObject(row, root, { itemPosition: ItemPosition.End })
            verify(!findChild(last, "divider").visible)
            const error = createTemporaryObject(row, root, { itemPosition: ItemPosition.Middle, isError: true })
            verify(!findChild(error, "divider").visible)
            const proxy = createTemporaryObject(row, root, { itemPosition: ItemPosition.StartAndEnd, isDragProxy: true })
            compare(proxy.background.topLeftRadius, 0)
            verify(!proxy.enabled)
            verify(!findChild(proxy, "divider").visible)
            verify(alone.height >= 54)
        }

        function test_position_provider_and_drag_proxy() {
            const group = createTemporaryObject(provided, root)
            const row = findChild(group, "providedRow")
            compare(row.background.bottomLeftRadius, 24)
            compare(row.background.topLeftRadius, 0)
            verify(!findChild(row, "divider").visible)
            group.position = ItemPosition.Middle
            compare(row.background.bottomLeftRadius, 0)
            verify(findChild(row, "divider").visible)

            const proxy = createTemporaryObject(lifted, root)
            const copy = findChild(proxy, "liftedRow")
            verify(copy.isDragProxy)
            compare(copy.background.topLeftRadius, 0)
            verify(!copy.enabled)
            compare(copy.parent.scale, 1.02)
        }

        function test_selectable_row_taps_toggle_while_selecting() {
            const item = createTemporaryObject(selectable, root)
            const toggled = createTemporaryObject(signalSpyComponent, root, { target: item, signalName: "selectToggled" })
            const opened = createTemporaryObject(signalSpyComponent, root, { target: item, signalName: "opened" })
            mouseClick(item, 40, item.height / 2)
            compare(opened.count, 1)
            item.isSelecting = true
            mouseClick(item, 40, item.height / 2)
            compare(toggled.count, 1)
            compare(opened.count, 1)
            verify(findChild(item, "roundCheck") !== null)
        }

        function test_package_icon_shows_the_names_monogram_without_a_desktop_icon() {
            const icon = createTemporaryObject(packageIcon, root, { packageName: "com.example" })
            compare(icon.width, 44)
            compare(icon.height, 44)
            const loads = icon.loads
            icon.packageName = "org.other"
            compare(icon.loads, loads + 1)
            compare(icon.themed, false)
            compare(icon.monogram, "O")
            const tile = findChild(icon, "packageMonogram")
            verify(tile.visible)
            icon.packageName = "/usr/bin/curl"
            compare(icon.monogram, "C")
            icon.packageName = "..."
            verify(!tile.visible)
        }

        function test_image_without_address_shows_the_fallback() {
            const image = createTemporaryObject(cached, root)
            verify(!image.showsImage)
            verify(findChild(image, "fallback") !== null)
        }

        function test_compact_button_themes() {
            const plain = createTemporaryObject(plainButton, root)
            const icons = createTemporaryObject(minIcons, root)
            const tool = findChild(icons, "tool")
            compare(tool.leftPadding, 4)
            compare(tool.rightPadding, 4)
            compare(tool.icon.width, 20 * Theme.textScale)
            const filled = findChild(createTemporaryObject(minFilled, root), "filled")
            compare(filled.leftPadding, 8)
            compare(filled.rightPadding, 8)
            verify(filled.implicitHeight < plain.implicitHeight)
        }

        function test_tv_pieces() {
            const target = createTemporaryObject(ink, root)
            const taps = createTemporaryObject(signalSpyComponent, root, { target: target, signalName: "tapped" })
            mouseClick(target)
            compare(taps.count, 1)
            const scope = createTemporaryObject(passThrough, root)
            compare(scope.implicitWidth, 30)
            verify(findChild(scope, "inner") !== null)
        }

        function test_rows_from_the_model() {
            const view = createTemporaryObject(modelList, root)
            view.model.setItems([{ key: "a", title: "A" }, { key: "b", title: "B" }, { key: "c", title: "C" }])
            compare(view.count, 3)
            view.forceLayout()
            compare(view.itemAtIndex(0).itemPosition, ItemPosition.Start)
            compare(view.itemAtIndex(1).itemPosition, ItemPosition.Middle)
            view.model.setItems([{ key: "a", title: "A" }, { key: "b", title: "B" }])
            view.forceLayout()
            compare(view.itemAtIndex(1).itemPosition, ItemPosition.End)
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}
