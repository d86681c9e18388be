import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets

// Navigators drawn: dialogs and sheets closed without a value give none and
// leave the caller's data alone; the sheet surface follows the width; back
// removes the search layer before the pop scope is asked; a list page edits
// duplicates; reduced motion gives zero durations.
Item {
    id: root
    width: 1000
    height: 700

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }

    Component {
        id: sheetBody
        AdaptiveSheetScaffold {
            title: "Sheet"
            Rectangle { objectName: "sheetBody"; width: parent.width; height: 200; color: "transparent" }
        }
    }
    Component {
        id: searchPage
        CommonScaffold {
            title: "Logs"
            searchEnabled: true
            property int asked: 0
            property bool answer: false
            CommonPopScope { onBlockedPop: function() { parent.parent.asked += 1; return parent.parent.answer } }
        }
    }

    Component {
        id: sections
        Column {
            property alias empty: emptySection
            property alias grouped: groupedSection
            width: 400
            SettingsSection { id: emptySection; title: "Empty" }
            SettingsSection {
                id: groupedSection
                title: "Grouped"
                style: "cards"
                ListItem { text: "a" }
                ListItem { text: "b" }
                ListItem { text: "c" }
            }
        }
    }
    Component {
        id: nestedScaffolds
        CommonScaffold {
            property alias inner: innerScaffold
            width: 400
            height: 400
            floatingActionButton: Component { Item { width: 56; height: 56 } }
            CommonScaffold {
                id: innerScaffold
                anchors.fill: parent
                floatingActionButton: Component { Item { objectName: "innerFab"; width: 56; height: 56 } }
            }
        }
    }
    Component {
        id: transparentSheet
        AdaptiveSheetScaffold {
            title: "Connection"
            sheetTransparentToolBar: true
            scrollTarget: flick
            Flickable {
                id: flick
                width: parent.width
                height: 200
                contentHeight: 2000
            }
        }
    }
    Component {
        id: layerScope
        BackLayerScope {
            property int removed: 0
            onLayerRemoved: removed += 1
        }
    }
    Component {
        id: rowsPage
        Column {
            property bool on: false
            property int toggles: 0
            property var picked: "none"
            property var grown: "none"
            width: 400
            ListItem {
                objectName: "toggleRow"
                width: parent.width
                kind: "toggle"
                text: "TUN"
                isOn: parent.on
                onToggled: function(v) { parent.toggles += 1; parent.on = v }
            }
            ListItem {
                objectName: "optionsRow"
                width: parent.width
                kind: "options"
                text: "Mode"
                options: ["o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9", "o10", "o11", "o12", "o13", "o14"]
                value: "o13"
                onChosen: function(v) { parent.picked = v }
            }
            ListItem {
                objectName: "openRow"
                width: parent.width
                kind: "open"
                text: "Hosts"
                maxWidth: 400
                blur: false
                page: "qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml"
                pageProperties: ({ title: "Hosts", items: ["h"] })
                onClosed: function(r) { parent.grown = r }
            }
        }
    }

    TestCase {
        name: "Overlays"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function listen(entry) {
            const record = { done: false, result: undefined, hasResult: false }
            entry.finished.connect(function(result, hasResult) {
                record.done = true; record.result = result; record.hasResult = hasResult
            })
            return record
        }
        function cleanup() {
            while (nav.topEntry)
                nav.topEntry.dismiss(true)
            nav.viewWidth = undefined
            tryCompare(nav, "count", 0)
        }

        function test_reduced_motion_zero_durations() {
            verify(Theme.reducedMotion)
            compare(Theme.duration(300), 0)
            const entry = nav.openSheet(sheetBody, {})
            const surface = entry.surface
            verify(surface !== null)
            compare(surface.enterMs, 0)
            compare(surface.exitMs, 0)
            compare(surface.progress, 1)
        }

        function test_dismissed_dialog_gives_none() {
            let data = "initial"
            const entry = Overlays.showMessage(root, "Reset?")
            const record = listen(entry)
            entry.finished.connect(function(result, hasResult) { if (hasResult && result === true) data = "changed" })
            waitForRendering(root)
            const dialog = entry.surface
            verify(dialog.blurred)
            compare(dialog.barrierOpacity, 0.38)
            mouseClick(root, 5, 5) // the barrier
            tryVerify(function() { return record.done })
            verify(!record.hasResult)
            compare(data, "initial")
            tryCompare(nav, "count", 0)

            const again = listen(Overlays.showMessage(root, "Reset?"))
            const confirm = findNamed(nav.topEntry.surface, "messageAction1")
            mouseClick(confirm)
            tryVerify(function() { return again.done })
            verify(again.hasResult)
            compare(again.result, true)
        }

        // What a user sees behind a dialog opened from a sheet: the sheet,
        // dimmed (and blurred when shader effects draw). The blur pictures the
        // navigator's backdrop and every surface under the dialog, bottom
        // first, and lies under the dialog's barrier; the software renderer
        // makes no blur at all, and the sheet shows through the barrier.
        function test_dialog_over_a_sheet_keeps_the_sheet() {
            nav.viewWidth = 1000
            const sheet = nav.openSheet(sheetBody, {})
            const sheetSurface = sheet.surface
            verify(sheetSurface.blurred)
            const entry = Overlays.showMessage(root, "Blur?")
            const surface = entry.surface
            verify(surface.blurred)
            verify(!surface.shaderEffects)
            compare(surface.backdropBlur, null)
            waitForRendering(root)
            // Inside the side sheet, away from the dialog: the sheet's surface
            // under the dialog's 38 % barrier, not the page under it.
            const inside = grabImage(root).pixel(root.width - 20, root.height - 20)
            const expected = Qt.tint(Theme.colors.surface, Qt.rgba(0, 0, 0, 0.38))
            fuzzyCompare(inside.r, expected.r, 0.03)
            fuzzyCompare(inside.g, expected.g, 0.03)
            fuzzyCompare(inside.b, expected.b, 0.03)

            surface.shaderEffects = true
            const blur = surface.backdropBlur
            verify(blur !== null)
            compare(blur.backdrop, backdrop)
            compare(blur.below.length, 1)
            compare(blur.below[0], sheetSurface)
            compare(blur.blurEffect.radius, 10)
            compare(blur.width, surface.width)
            // Bottom first: the backdrop's picture, then the sheet's.
            const pictures = []
            for (let i = 0; i < blur.scene.children.length; ++i) {
                if (blur.scene.children[i].sourceItem !== undefined)
                    pictures.push(blur.scene.children[i])
            }
            compare(pictures.length, 2)
            compare(pictures[0].sourceItem, backdrop)
            compare(pictures[1].sourceItem, sheetSurface)
            entry.dismiss()
            sheet.dismiss()
            tryCompare(nav, "count", 0)

            // Not blurred: nothing made even with shader effects; a bottom
            // sheet has no blur either.
            const plain = nav.openExtend(sheetBody, {}, 400, false)
            verify(!plain.surface.blurred)
            plain.surface.shaderEffects = true
            compare(plain.surface.backdropBlur, null)
            plain.dismiss()
            tryCompare(nav, "count", 0)
            nav.viewWidth = 500
            const bottom = nav.openSheet(sheetBody, {})
            compare(bottom.kind, OverlayKind.BottomSheet)
            verify(!bottom.blur)
            verify(!bottom.surface.blurred)
        }

        // A bottom sheet's top corners are rounded: the pixel inside its
        // top-left corner is the barrier's, not the sheet's.
        function test_bottom_sheet_corners_are_round() {
            nav.viewWidth = 500
            const sheet = nav.openSheet(sheetBody, {})
            waitForRendering(root)
            const frame = sheet.surface.frame
            const corner = frame.mapToItem(root, 1, 1)
            const image = grabImage(root)
            const inCorner = image.pixel(corner.x, corner.y)
            const above = image.pixel(corner.x, corner.y - 4)
            const inside = image.pixel(corner.x + 40, corner.y + 30)
            fuzzyCompare(inCorner.r, above.r, 0.02)
            fuzzyCompare(inCorner.g, above.g, 0.02)
            fuzzyCompare(inCorner.b, above.b, 0.02)
            verify(Math.abs(inside.r - above.r) + Math.abs(inside.g - above.g) + Math.abs(inside.b - above.b) > 0.1)
        }

        function test_dialog_content_box() {
            nav.viewWidth = 1000
            const entry = nav.openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml", { title: "T", value: "a" })
            const dialog = entry.surface.content
            compare(dialog.contentWidth, 300)
            compare(dialog.contentMaxHeight, Math.min(root.height - 40, 500))
        }

        function test_input_dialog_buttons() {
            const same = nav.openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml",
                                        { title: "Port", value: "7890", resetValue: "7890" })
            verify(findNamed(same.surface, "cancelButton") !== null)
            same.dismiss()
            const other = nav.openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml",
                                         { title: "Port", value: "1234", resetValue: "7890" })
            const record = listen(other)
            mouseClick(findNamed(other.surface, "resetButton"))
            tryVerify(function() { return record.done })
            compare(record.result, "7890")
        }

        function test_sheet_bottom_at_600_side_above() {
            nav.viewWidth = 600
            root.width = 600
            const bottom = nav.openSheet(sheetBody, {})
            compare(bottom.kind, OverlayKind.BottomSheet)
            waitForRendering(root)
            const bottomFrame = bottom.surface.frame
            compare(bottomFrame.width, 600)
            verify(bottomFrame.y > 0)
            compare(bottom.surface.content.sheetType, SheetType.BottomSheet)
            const record = listen(bottom)
            mouseClick(findNamed(bottom.surface, "sheetCloseButton"))
            tryVerify(function() { return record.done })
            verify(!record.hasResult)

            root.width = 1000
            nav.viewWidth = 1000
            const side = nav.openSheet(sheetBody, {})
            compare(side.kind, OverlayKind.SideSheet)
            waitForRendering(root)
            const frame = side.surface.frame
            verify(frame.width <= 360)
            compare(frame.x + frame.width, 1000)
            compare(side.surface.content.sheetType, SheetType.SideSheet)
            const sideRecord = listen(side)
            mouseClick(root, 10, 10) // barrier
            tryVerify(function() { return sideRecord.done })
            verify(!sideRecord.hasResult)
        }

        function test_back_removes_search_then_asks_scope() {
            const entry = nav.push(searchPage, {})
            const page = entry.surface.content
            waitForRendering(root)
            page.controller.startSearch()
            page.controller.setSearchText("abc")
            wait(0) // the layer attaches after the frame
            tryCompare(entry.route, "layerCount", 1)
            nav.back()
            verify(!page.searching)
            compare(page.controller.searchText, "")
            compare(page.asked, 0)
            compare(entry.closing, false)
            nav.back()
            compare(page.asked, 1)
            compare(entry.closing, false)
            page.answer = true
            nav.back()
            tryCompare(entry, "closing", true)
        }

        function test_inactive_page_leaves_search() {
            const entry = nav.push(searchPage, {})
            const page = entry.surface.content
            page.controller.startSearch()
            tryCompare(entry.route, "layerCount", 1)
            page.pageActive = false
            tryCompare(page, "searching", false)
            compare(entry.route.layerCount, 0)
        }

        function test_list_page_with_duplicates() {
            nav.viewWidth = 1000
            const given = ["a", "b", "a"]
            const entry = nav.push("qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml",
                                   { title: "List", items: given, maxLength: 512 })
            const record = listen(entry)
            const page = entry.surface.content
            const rows = page.rows
            compare(rows.count, 3)

            // add through the dialog
            page.add()
            const add = nav.topEntry
            const valueField = findNamed(add.surface, "valueField")
            valueField.text = " c, b "
            mouseClick(findNamed(add.surface, "confirmButton"))
            compare(add.closing, false) // "b" exists
            valueField.text = " c ，d,c "
            mouseClick(findNamed(add.surface, "confirmButton"))
            tryCompare(rows, "count", 5)
            compare(rows.result(), ["a", "b", "a", "c", "d"])

            // edit the second "a" only
            const secondA = rows.data(rows.index(2, 0), 256)
            page.edit(secondA)
            const edit = nav.topEntry
            findNamed(edit.surface, "valueField").text = "e"
            mouseClick(findNamed(edit.surface, "confirmButton"))
            tryCompare(nav, "count", 1)
            compare(rows.result(), ["a", "b", "e", "c", "d"])

            // the check box selects at any time
            waitForRendering(page)
            mouseClick(findNamed(page, "check0"))
            verify(rows.selectMode)
            mouseClick(findNamed(page, "check0"))
            verify(!rows.selectMode)

            // reorder, select the first "a" and delete
            rows.move(4, 0)
            compare(rows.result(), ["d", "a", "b", "e", "c"])
            rows.toggleSelected(rows.data(rows.index(1, 0), 256))
            verify(rows.selectMode)
            nav.back() // clears the selection
            verify(!rows.selectMode)
            compare(entry.closing, false)
            rows.toggleSelected(rows.data(rows.index(1, 0), 256))
            waitForRendering(page)
            const del = findNamed(page, "deleteButton")
            verify(del.visible)
            mouseClick(del)
            compare(rows.result(), ["d", "b", "e", "c"])

            nav.back() // closes with a new list
            tryVerify(function() { return record.done })
            verify(record.hasResult)
            compare(record.result, ["d", "b", "e", "c"])
            compare(given, ["a", "b", "a"])
        }

        function test_dismissed_list_page_changes_nothing() {
            const entry = nav.push("qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml", { title: "List", items: ["x"] })
            const page = entry.surface.content
            page.rows.add("y")
            const record = listen(entry)
            entry.dismiss() // a navigator removing it
            tryVerify(function() { return record.done })
            verify(!record.hasResult)
        }
    
        function test_rows_toggle_options_and_open() {
            const page = createTemporaryObject(rowsPage, backdrop)
            waitForRendering(page)
            mouseClick(findNamed(page, "toggleRow"), 20, 20) // outside the switch
            compare(page.toggles, 1)
            compare(page.on, true)

            mouseClick(findNamed(page, "optionsRow"))
            const options = nav.topEntry
            compare(options.kind, OverlayKind.Dialog)
            const list = findNamed(options.surface, "optionsList")
            waitForRendering(list)
            // opened scrolled so the current choice is visible
            const current = list.itemAtIndex(13)
            verify(current !== null)
            verify(current.y + current.height > list.contentY && current.y < list.contentY + list.height)
            mouseClick(current) // the chosen one again: none
            tryCompare(page, "picked", undefined)
            mouseClick(findNamed(page, "optionsRow"))
            const again = nav.topEntry
            const listAgain = findNamed(again.surface, "optionsList")
            waitForRendering(listAgain)
            mouseClick(listAgain.itemAtIndex(12))
            tryCompare(page, "picked", "o12")

            // wide: a side sheet of the row's width on the root navigator
            nav.viewWidth = 1000
            mouseClick(findNamed(page, "openRow"))
            const side = nav.topEntry
            compare(side.kind, OverlayKind.SideSheet)
            compare(side.maxWidth, 400)
            verify(!side.blur)
            nav.back() // the list page closes with its list
            tryCompare(page, "grown", ["h"])

            // mobile: the row grows into a page (fade container transform)
            nav.viewWidth = 500
            page.grown = "none"
            const row = findNamed(page, "openRow")
            mouseClick(row)
            const grown = nav.topEntry
            compare(grown.kind, OverlayKind.ContainerPage)
            const origin = row.mapToItem(nav, 0, 0, row.width, row.height)
            compare(grown.origin, origin)
            grown.surface.content.rows.add("i")
            nav.back()
            tryCompare(page, "grown", ["h", "i"])
        }

        function test_layer_of_inactive_page_is_removed() {
            const scope = createTemporaryObject(layerScope, backdrop)
            tryCompare(nav.baseRoute, "layerCount", 1)
            scope.pageActive = false
            compare(nav.baseRoute.layerCount, 0)
            tryCompare(scope, "removed", 1)
            scope.pageActive = true
            tryCompare(nav.baseRoute, "layerCount", 1)
            nav.back()
            compare(scope.removed, 2)
            compare(nav.baseRoute.layerCount, 0)
        }
    
        function test_sections() {
            const page = createTemporaryObject(sections, backdrop)
            waitForRendering(page)
            compare(page.empty.rowCount, 0)
            compare(page.empty.height, 0) // no header without rows
            const rows = page.grouped.rows
            tryCompare(rows[0], "itemPosition", ItemPosition.Start)
            compare(rows[1].itemPosition, ItemPosition.Middle)
            compare(rows[2].itemPosition, ItemPosition.End)
            rows[1].visible = false
            rows[2].visible = false
            page.grouped.place()
            compare(rows[0].itemPosition, ItemPosition.StartAndEnd)
        }
    
        function test_bottom_inset_chain() {
            const outer = createTemporaryObject(nestedScaffolds, backdrop)
            compare(outer.bottomInset, 72)
            tryCompare(outer.inner, "enclosingInset", 72)
            compare(outer.inner.bottomInset, 144)
        }

        function test_escape_is_a_back_action() {
            const entry = nav.openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml", { title: "T", value: "a" })
            const record = listen(entry)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return record.done })
            verify(!record.hasResult)
        }
    
        function test_long_press_reorders() {
            const entry = nav.push("qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml", { title: "List", items: ["a", "b", "c"] })
            const page = entry.surface.content
            waitForRendering(page)
            const first = findNamed(page, "row0")
            const step = first.height + 2
            mousePress(first, 20, first.height / 2)
            wait(1000) // long press
            mouseMove(first, 20, first.height / 2 + step)
            mouseMove(first, 20, first.height / 2 + 2 * step)
            mouseRelease(first, 20, first.height / 2 + 2 * step)
            compare(page.rows.result(), ["b", "c", "a"])
            verify(page.rows.changed)
        }
    
        function test_map_page() {
            const entry = nav.push("qrc:/qt/qml/Dravik/Widgets/MapInputPage.qml",
                                   { title: "Hosts", entries: [["k1", "v1"], ["k2", "v2"]] })
            const record = listen(entry)
            const page = entry.surface.content
            waitForRendering(page)
            page.openEditor(0)
            const add = nav.topEntry
            findNamed(add.surface, "keyField").text = "k2"
            findNamed(add.surface, "valueField").text = "x"
            mouseClick(findNamed(add.surface, "confirmButton"))
            compare(add.closing, false)
            compare(findNamed(add.surface, "keyError").text, L10n.fmt.existsTip(L10n.key))
            findNamed(add.surface, "keyField").text = "k3"
            findNamed(add.surface, "valueField").text = ""
            mouseClick(findNamed(add.surface, "confirmButton"))
            compare(findNamed(add.surface, "valueError").text, L10n.fmt.emptyTip(L10n.value))
            findNamed(add.surface, "valueField").text = "v3"
            mouseClick(findNamed(add.surface, "confirmButton"))
            tryCompare(page.rows, "count", 3)
            nav.back()
            tryVerify(function() { return record.done })
            compare(record.result, [["k1", "v1"], ["k2", "v2"], ["k3", "v3"]])

            const readOnly = nav.push("qrc:/qt/qml/Dravik/Widgets/MapInputPage.qml",
                                      { title: "Hosts", entries: [["k1", "v1"]], readOnly: true })
            const view = readOnly.surface.content
            waitForRendering(view)
            verify(!findNamed(view, "addButton").visible)
            mouseClick(findNamed(view, "row0"))
            compare(nav.topEntry, readOnly) // no editor
            verify(!view.rows.selectMode)
        }
    
        function test_transparent_tool_bar_follows_scroll() {
            nav.viewWidth = 500
            const entry = nav.openSheet(transparentSheet, {})
            const sheet = entry.surface.content
            compare(sheet.inBottomSheet, true)
            sheet.scrollTarget.contentY = 6
            verify(!sheet.isScrolled)
            sheet.scrollTarget.contentY = 7
            verify(sheet.isScrolled)
            sheet.scrollTarget.contentY = 3
            verify(!sheet.isScrolled)
        }

        function test_sheet_actions_move_close_to_leading() {
            nav.viewWidth = 1000
            const plain = nav.openSheet(sheetBody, {})
            verify(findNamed(plain.surface, "trailingClose").item !== null)
            verify(findNamed(plain.surface, "leadingClose").item === null)
            const withAction = nav.openSheet(sheetBody, {})
            withAction.surface.content.actions = [{ icon: "search", label: "Search", action: function() {} }]
            verify(findNamed(withAction.surface, "leadingClose").item !== null)
            verify(findNamed(withAction.surface, "trailingClose").item === null)
        }
    }
}
