import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigListInputItem {
    objectName: "bypassDomainItem"
    binding: ConfigSettings.binding("bypassDomain")
    text: L10n.bypassDomain
    subtitle: L10n.bypassDomainDesc
    maxLength: 512
}
