import QtQuick
import Dravik.Widgets

// A row bound to a list cell: opens a ListInputPage (a grown page on mobile,
// a side sheet of maxWidth without blur otherwise) and writes its list.
ListItem {
    id: root
    required property ConfigCellBinding binding
    kind: "open"
    maxWidth: 400
    blur: false
    page: "qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml"
    pageProperties: ({ title: root.text, items: root.binding.value, maxLength: root.maxLength > 0 ? root.maxLength : 512 })
    onClosed: function(result) { if (result !== undefined && result !== null) root.binding.write(result) }
}
