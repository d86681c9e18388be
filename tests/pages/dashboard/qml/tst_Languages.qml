import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

// The connect button reads its label in each interface language, switched
// while the page is on screen.
Item {
    id: root
    width: 700
    height: 720

    DashboardPage {
        id: page
        anchors.fill: parent
    }

    TestCase {
        name: "Languages"
        when: windowShown

        function findText(item, wanted) {
            if (item.hasOwnProperty("text") && item.text === wanted && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], wanted)
                if (found)
                    return found
            }
            return null
        }

        function cleanupTestCase() {
            LanguageSwitch.load("en")
        }

        function test_connectButtonInEachLanguage_data() {
            return [
                { tag: "en", locale: "en", label: "Click to connect", running: "Click to disconnect" },
                { tag: "ja", locale: "ja_JP", label: "クリックして接続", running: "クリックして切断" },
                { tag: "ko", locale: "ko_KR", label: "클릭하여 연결", running: "클릭하여 연결 해제" },
                { tag: "ru", locale: "ru_RU", label: "Подключиться", running: "Отключиться" },
                { tag: "vi", locale: "vi_VN", label: "Nhấn để kết nối", running: "Nhấn để ngắt kết nối" },
                { tag: "zh_CN", locale: "zh_CN", label: "点击连接", running: "点击断开" },
                { tag: "zh_TW", locale: "zh_TW", label: "點擊連接", running: "點擊斷開" },
            ]
        }

        function test_connectButtonInEachLanguage(data) {
            LanguageSwitch.load(data.locale)
            compare(L10n.openConnect, data.label)
            tryCompare(Dashboard, "innerLabel", data.label)
            const label = findText(page, data.label)
            verify(label !== null, "no visible text reads " + data.label)
            // The label fits on the button's disk, also while connected.
            verify(label.paintedWidth <= Dashboard.diameter, data.tag + " label " + label.paintedWidth + " > " + Dashboard.diameter)
            Dashboard.tapConnect()
            tryCompare(Dashboard, "innerLabel", data.running)
            const running = findText(page, data.running)
            verify(running !== null, "no visible text reads " + data.running)
            verify(running.paintedWidth <= Dashboard.diameter, data.tag + " label " + running.paintedWidth + " > " + Dashboard.diameter)
            Dashboard.tapConnect()
            tryCompare(Dashboard, "running", false)
        }
    }
}
