/*
 * Loads the notice centre's list and keeps its loading, refreshing and error state in step.
 * start() and refresh() both launch fetchNotices() as a detached task. A forced load first awaits
 * the client notices' refresh, then reads the panel's list; the outcome goes to the list model or
 * the error text, and one stateChanged reports it.
 */
#include "pages/notice/notice_center_model.h"

#include "common/notice/notice_client.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "pages/notice/client_notices.h"
#include "pagekit/panelkit/error_funnel.h"

NoticeCenterModel::NoticeCenterModel(QObject *parent) : NoticeCenterModel(nullptr, nullptr, parent) {}

NoticeCenterModel::NoticeCenterModel(PanelApi *api, ClientNotices *notices, QObject *parent)
    : PanelViewModel(api, parent), m_notices(notices), m_list(new NoticeListModel(this))
{
}

NoticeCenterModel::~NoticeCenterModel() = default;

ClientNotices *NoticeCenterModel::clientNotices() const { return m_notices ? m_notices : ClientNotices::instance(); }

void NoticeCenterModel::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(fetchNotices(false), QStringLiteral("notice centre"));
}

void NoticeCenterModel::refresh() { fireAndForget(fetchNotices(true), QStringLiteral("notice centre")); }

QCoro::Task<> NoticeCenterModel::fetchNotices(bool forceRefresh)
{
    const qint64 now = Clock::instance().monotonicMs();
    // After a forced load at 10000 ms, one at 11999 is refused and one at 12000 runs. A refused
    // call returns before the time is stored, so it does not extend the wait.
    if (forceRefresh && m_lastForcedMs && now - *m_lastForcedMs < kRefreshGuardMs) {
        showMessage(appLocalizations().noRefresh());
        co_return;
    }
    if (forceRefresh)
        m_lastForcedMs = now;
    // Cards already present stay in view during a reload; only an empty list shows as loading.
    if (m_list->rowCount() == 0)
        m_loading = true;
    m_error.reset();
    m_refreshing = forceRefresh;
    emit stateChanged();

    // Taken before the first suspension and tested after the awaits, as the model may be gone by
    // then.
    const Life life = this->life();
    if (forceRefresh) {
        if (ClientNotices *notices = clientNotices()) {
            // This makes the forced request, so the fetch further down passes false and does not
            // force a second one.
            QCoro::Task<> refreshing = notices->refresh();
            co_await std::move(refreshing);
        }
        if (!life)
            co_return;
    }
    std::exception_ptr failure;
    QList<Json> shown;
    try {
        PanelApi *panel = api();
        if (!panel)
            throwError(MessageException(appLocalizations().getNoticeFailed()));
        QCoro::Task<QList<Json>> fetching = panel->fetchNotices(false);
        const QList<Json> all = co_await std::move(fetching);
        shown = notices::filterShownNotices(all);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life)
        co_return;
    if (!failure) {
        m_list->setNotices(shown);
        m_loading = false;
        m_refreshing = false;
    } else {
        // The list is left alone on failure, so earlier cards remain beside the error text.
        m_error = userErrorText(failure);
        m_loading = false;
        m_refreshing = false;
    }
    emit stateChanged();
}
