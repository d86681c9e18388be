#pragma once
// The logs page's neighbours: the about, developer and resources pages get
// their seams from the context; the resources page is the home pager's page
// "resources". The tools page opens the about page (side sheet 350), the
// developer page (400) and the resources page by their URLs.

#include <QString>
#include <QUrl>

class AppContext;
class QQmlApplicationEngine;

namespace maintenance_pages {
inline const QUrl kAboutUrl{QStringLiteral("qrc:/qt/qml/Dravik/About/AboutView.qml")};
inline const QUrl kDeveloperUrl{QStringLiteral("qrc:/qt/qml/Dravik/About/DeveloperView.qml")};
inline const QUrl kResourcesUrl{QStringLiteral("qrc:/qt/qml/Dravik/Resources/ResourcesView.qml")};
// The side sheet widths the tools page opens them with.
inline constexpr double kAboutWidth = 350;
inline constexpr double kDeveloperWidth = 400;
inline constexpr double kResourcesWidth = 400;
} // namespace maintenance_pages

void installMaintenancePages(AppContext &context);

// Picture runs (--page=...) of states a user reaches by hand: "logs-paused",
// "logs-detail", "tools-about", "tools-developer", "tools-resources" and
// "tools-resources-menu". They run over the signed-in home page.
bool isMaintenancePicturePage(const QString &page);
void driveMaintenancePicture(AppContext &context, QQmlApplicationEngine &engine, const QString &page);
