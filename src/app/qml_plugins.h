#pragma once
// The QML modules of the app, linked in statically: one list for every
// executable that loads the app's windows (the app, the view gallery).
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConfigPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LogsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_AboutPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ResourcesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConnectionPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ProxiesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_PagesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_StorePlugin)
Q_IMPORT_QML_PLUGIN(Dravik_RichTextPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_NoticePlugin)
Q_IMPORT_QML_PLUGIN(Dravik_KnowledgePlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_InvitePlugin)
Q_IMPORT_QML_PLUGIN(Dravik_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_TicketsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_CheckinPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_CarouselPlugin)
