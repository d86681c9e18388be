#pragma once
// The dashboard over the run's parts: its model with the proxy selector bound
// to the state cells, the proxy selector's sheet on the kit's bottom sheet,
// the notice centre and the shortcut pages beside the pages, the campus
// card's dialogs through the kit's dialog facade, the start-up popups of each
// showing of the page, and the popup marks cleared on a sign-in and when the
// local sign-in data is cleared.

#include "common/panel/session_auth.h"
#include "providers/cell.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class AppContext;
class ClientNotices;
class DashboardModel;
class DashboardPopups;
class KitDashboardDialogs;
class ProxySelectorCardModel;
class ProxySelectorSheetModel;

// The local sign-in data's clearing, as the application does it: the panel
// cells, the dashboard's marks, the service's subscription profile. There is
// no sign-in page to go to yet.
class AppSessionShell final : public SessionShell {
public:
    explicit AppSessionShell(AppContext &context) : m_context(context) {}
    bool isAppInForeground() const override;
    QCoro::Task<> clearPanelCells() override;
    void resetDashboardMarks() override;
    QCoro::Task<> deleteSubscriptionProfile() override;
    bool navigateToLoginRoute() override;

private:
    AppContext &m_context;
};

class DashboardRoot : public QObject {
    Q_OBJECT
public:
    // Installs the model as the QML singleton `Dashboard` and registers the
    // page with the home pager; call before the root view loads.
    explicit DashboardRoot(AppContext &context, QObject *parent = nullptr);
    ~DashboardRoot() override;

    // The page's QML view.
    static QUrl pageUrl();
    // The proxy selector's sheet content.
    static QUrl proxySheetUrl();
    // The placeholder framed for a sheet (pages not built yet).
    static QUrl sheetPlaceholderUrl();

    DashboardModel *model() const { return m_model.get(); }
    ProxySelectorCardModel *proxySelector() const { return m_card.get(); }
    // The open proxy sheet's model, null while none is open.
    ProxySelectorSheetModel *proxySheet() const;
    // Picture runs over the real app: "notice-center" opens the notice
    // centre once the dashboard is shown, "notice-center-open" with its
    // second card open.
    void setPicturePage(const QString &page) { m_picturePage = page; }

    // The popups of the page shown now, null while none is shown.
    DashboardPopups *popups() const { return m_popups.get(); }

private:
    static QCoro::Task<> runProxySheet(QPointer<DashboardRoot> self);
    void refreshSheetGroups();
    void openBeside(const QString &title, double maxWidth);
    // The notice centre: a 400-wide side sheet, a pushed page in the mobile layout.
    static void openNoticeCenter(const QVariantMap &props = {});

    AppContext &m_context;
    std::unique_ptr<ProxySelectorCardModel> m_card;
    std::unique_ptr<DashboardModel> m_model;
    std::unique_ptr<KitDashboardDialogs> m_dialogs;
    std::unique_ptr<AppSessionShell> m_session;
    std::unique_ptr<DashboardPopups> m_popups;
    std::unique_ptr<ClientNotices> m_clientNotices;
    QString m_picturePage;
    QPointer<ProxySelectorSheetModel> m_sheet;
    std::vector<cells::Subscription> m_watches;
    std::vector<cells::Subscription> m_sheetWatches;
};
