/*
 * Keeps one shared notice result and hands it to readers as loading, data or error. The first
 * value() starts a detached build; that build, or a forced refresh(), ends in set(), which stores
 * the result and emits changed(). Coroutine readers wait for that signal in current(). The
 * coroutines hold a QPointer to the object across their suspensions, so a result that arrives
 * after its destruction is dropped.
 */
#include "pages/notice/client_notices.h"

#include "common/notice/notice_client.h"
#include "foundation/async.h"
#include "foundation/errors.h"

#include <QCoroSignal>

namespace {
QPointer<ClientNotices> &installedNotices()
{
    static QPointer<ClientNotices> notices;
    return notices;
}
} // namespace

ClientNotices::ClientNotices(PanelApi *api, QObject *parent) : QObject(parent), m_api(api) {}

ClientNotices::~ClientNotices()
{
    // Only the installed object empties the slot; destroying another instance leaves the installed
    // one in place.
    if (installedNotices() == this)
        installedNotices() = nullptr;
}

ClientNotices *ClientNotices::instance() { return installedNotices(); }

void ClientNotices::setInstance(ClientNotices *notices) { installedNotices() = notices; }

PanelApi *ClientNotices::api() const { return m_api ? m_api : panelApi(); }

const ClientNoticesValue &ClientNotices::value()
{
    PanelApi *panel = api();
    // Built while signed out and a session is held now (start-up restored
    // it after the first read): built again.
    const bool stale = m_signedOutValue && panel && panel->hasSessionToken();
    if (!m_read || stale) {
        // Both flags are settled before set() emits changed(), because a slot may call value()
        // again at once, as MarqueeController does. That nested read then finds nothing to start.
        m_read = true;
        m_signedOutValue = false;
        if (stale)
            set({ClientNoticesValue::Loading, {}, nullptr, {}});
        fireAndForget(build(), QStringLiteral("client notices"));
    }
    return m_value;
}

void ClientNotices::set(ClientNoticesValue value)
{
    // Errors compare by exception_ptr, so a separate failure with the same text still counts as a
    // change.
    if (m_value == value)
        return;
    m_value = std::move(value);
    emit changed();
}

QCoro::Task<> ClientNotices::build()
{
    m_read = true;
    QPointer<ClientNotices> self(this);
    PanelApi *panel = api();
    // Remembered so that value() can tell this empty list from a fetched one and build again once
    // a token exists.
    m_signedOutValue = !panel || !panel->hasSessionToken();
    if (m_signedOutValue) {
        set({ClientNoticesValue::Data, {}, nullptr, {}});
        co_return;
    }
    std::exception_ptr failure;
    QList<Json> shown;
    try {
        QCoro::Task<QList<Json>> fetching = panel->fetchNotices(false);
        const QList<Json> all = co_await std::move(fetching);
        shown = notices::filterNoticesForCurrentClient(all);
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the await; shown and failure live in the coroutine
    // frame, but set() needs the object.
    if (!self)
        co_return;
    if (!failure)
        set({ClientNoticesValue::Data, shown, nullptr, {}});
    else if (PanelApi::isSessionInvalidApiError(failure))
        set({ClientNoticesValue::Data, {}, nullptr, {}});
    else
        set({ClientNoticesValue::Error, {}, failure, exceptionText(failure)});
}

QCoro::Task<> ClientNotices::refresh()
{
    m_read = true;
    QPointer<ClientNotices> self(this);
    PanelApi *panel = api();
    if (!panel || !panel->hasSessionToken()) {
        clear();
        co_return;
    }
    set({ClientNoticesValue::Loading, {}, nullptr, {}});
    std::exception_ptr failure;
    QList<Json> shown;
    try {
        QCoro::Task<QList<Json>> fetching = panel->fetchNotices(true);
        const QList<Json> all = co_await std::move(fetching);
        shown = notices::filterNoticesForCurrentClient(all);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure)
        set({ClientNoticesValue::Data, shown, nullptr, {}});
    else
        set({ClientNoticesValue::Error, {}, failure, exceptionText(failure)});
}

void ClientNotices::clear()
{
    // With the flag off, a value that was already read stays this empty list even when a token
    // appears, until invalidate() or refresh() runs.
    m_signedOutValue = false;
    set({ClientNoticesValue::Data, {}, nullptr, {}});
}

void ClientNotices::invalidate()
{
    set({ClientNoticesValue::Loading, {}, nullptr, {}});
    // If nothing has read the value yet, it just stays Loading and the first value() starts the
    // build.
    if (m_read)
        fireAndForget(build(), QStringLiteral("client notices"));
}

QCoro::Task<QList<Json>> ClientNotices::current()
{
    QPointer<ClientNotices> self(this);
    value();
    // The state is tested again after each wake-up, since a wake-up alone does not prove that
    // loading has ended.
    while (self && self->m_value.state == ClientNoticesValue::Loading) {
        auto waiting = qCoro(self.data(), &ClientNotices::changed);
        co_await std::move(waiting);
    }
    if (!self)
        co_return QList<Json>{};
    if (self->m_value.state == ClientNoticesValue::Error)
        std::rethrow_exception(self->m_value.error);
    QList<Json> list = self->m_value.data;
    co_return list;
}
