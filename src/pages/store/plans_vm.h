#pragma once
// The plan list page's view model: the catalogue (in the panel's order)
// with its price options and parsed descriptions per plan, the three filter
// pages, the loading marks of the detail fetches behind Buy, the app-bar
// refresh, the chosen price option kept per plan id, and the layout values
// of a page. Buy fetches the plan's detail and opens the detail page; only
// the latest fetch opens one.

#include "l10n/status_text.h"
#include "pages/store/plan_catalogue.h"
#include "pages/store/plan_content.h"
#include "pages/store/plan_detail_options.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QColor>
#include <QUrl>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class PlansVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY stateChanged)
    // Loading, then the failure, then the empty view, then the catalogue.
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    // Three lists of card values (all, periodic, one-time); replaced only by
    // a load or a new currency symbol.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
public:
    // QML: over the run's panel.
    PlansVM() : PlansVM(static_cast<PanelApi *>(nullptr)) {}
    explicit PlansVM(PanelApi *api, QObject *parent = nullptr);
    ~PlansVM() override;

    enum View { Loading = 0, Error = 1, Empty = 2, Content = 3 };
    Q_ENUM(View)

    // ---- state ----
    bool isLoading() const { return m_loading; }
    const std::optional<StatusText> &error() const { return m_error; }
    // The failure in the language of the moment.
    QString errorText() const { return m_error ? m_error->text() : QString(); }
    bool empty() const { return m_allPlans.isEmpty(); }
    bool isRefreshing() const { return m_refreshing; }
    int view() const;
    const QList<PlanPtr> &plans(PlanFilter filter) const;
    QList<PlanPriceOption> optionsOf(qint64 planId) const { return m_optionsByPlan.value(planId); }
    std::optional<ParsedContent> contentOf(qint64 planId) const;
    const QSet<qint64> &loadingPlanIds() const { return m_loadingPlanIds; }
    QVariantList pages() const { return m_pages; }
    // The card values of one plan.
    QVariantMap cardOf(const Plan &plan) const;

    // ---- actions (tasks never fail) ----
    QCoro::Task<> fetchPlans();
    QCoro::Task<> handleRefresh();
    QCoro::Task<> fetchAndShowPlanDetail(qint64 planId, QString periodType, int periodMonths, QObject *context = nullptr);

    // Tests replace how the detail page opens (default: pushed over context).
    using DetailOpener = std::function<void(QObject *context, PlanDetail detail, DefaultOptionHints hints)>;
    void setDetailOpener(DetailOpener opener) { m_openDetail = std::move(opener); }

    // The order list in a side sheet at most 450 wide (a pushed page in the
    // mobile layout); returns at once.
    static void showOrders(QObject *context);

    // ---- invokables ----
    // The first load; the view calls it once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void buy(qint64 planId, const QString &periodType, int periodMonths, QObject *context = nullptr);
    Q_INVOKABLE bool isPlanLoading(qint64 planId) const { return m_loadingPlanIds.contains(planId); }
    // The card's chosen option: kept per plan id, clamped to its options.
    Q_INVOKABLE int selectedIndex(qint64 planId) const;
    Q_INVOKABLE void selectOption(qint64 planId, int index);
    // The card's choice: {index, option (the option's values, null for
    // none), buyEnabled}.
    Q_INVOKABLE QVariantMap choice(qint64 planId) const;
    // The page a filter tab's tap turns to, -1 for none.
    Q_INVOKABLE int filterSwitchTarget(double pagePosition, int tapped, double pagerWidth) const
    {
        return planFilterSwitchTarget(pagePosition, tapped, pagerWidth);
    }
    Q_INVOKABLE bool cardBounded(int columns, double estimate, double maxCardHeight) const
    {
        return planCardBounded(columns, estimate, maxCardHeight);
    }
    Q_INVOKABLE void openOrders(QObject *context) { showOrders(context); }
    // Layout of a filter's page: {columns, maxCardHeight, rowHeight}.
    Q_INVOKABLE QVariantMap layoutFor(int filter, double width, double height) const;
    Q_INVOKABLE int chipColumns(double width) const { return periodChipColumns(width); }
    // A description's HTML with the card's style sheet.
    Q_INVOKABLE QString htmlDocument(const QString &html, const QColor &muted, const QColor &primary, const QString &fontFamily) const;
    // Link taps in descriptions: absolute http, https and mailto addresses only.
    Q_INVOKABLE bool openLink(const QString &address);
    static bool isOpenableLink(const QUrl &url);

signals:
    void pagesChanged();
    // One plan's loading mark changed; its Buy button alone follows it.
    void planLoadingChanged(qint64 planId, bool loading);
    void selectionChanged(qint64 planId);

private:
    void setPlanLoading(qint64 planId, bool loading);
    // Rebuilds the card values of the three pages and announces them.
    void rebuildPages();

    QList<PlanPtr> m_allPlans;
    QList<PlanPtr> m_periodicPlans;
    QList<PlanPtr> m_onetimePlans;
    QHash<qint64, ParsedContent> m_contentByPlan;
    QHash<qint64, QList<PlanPriceOption>> m_optionsByPlan;
    QHash<qint64, int> m_selectedByPlan;
    QVariantList m_pages;
    QSet<qint64> m_loadingPlanIds;
    bool m_loading = true;
    bool m_started = false;
    bool m_refreshing = false;
    std::optional<StatusText> m_error;
    quint64 m_detailRequest = 0;
    QString m_symbol = QStringLiteral("¥");
    DetailOpener m_openDetail;
};
