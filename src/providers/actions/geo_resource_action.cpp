/*
 * Keeps the marks that show a core update is under way, and drives the geo database updates with
 * them. A mark goes when its last token is stopped, when the core is no longer connected, or when
 * UpdatingAction finds it too old. GeoResourceAction sets its mark before asking the core; once
 * the request is accepted, the core's own event, passed to handleCoreUpdate, normally ends it.
 */
#include "providers/actions/geo_resource_action.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"

// ---- UpdatingKeys ----

UpdatingKeys::UpdatingKeys(std::shared_ptr<cells::Cell<CoreStatus>> coreStatus)
    : Cell(QStringLiteral("updatingKeysProvider"), cells::share(QSet<QString>{}))
{
    if (coreStatus)
        m_statusWatch = coreStatus->listen([this](CoreStatus status) {
            if (status == CoreStatus::connected)
                return;
            QStringList coreKeys;
            for (auto it = m_scopes.cbegin(); it != m_scopes.cend(); ++it)
                if (it.value() == UpdatingScope::core)
                    coreKeys.append(it.key());
            // The tokens go with the marks, so a stop that arrives after the disconnection finds
            // nothing to end.
            discard(coreKeys);
        });
}

int UpdatingKeys::start(const QString &key)
{
    // One counter serves all keys, so a token is not handed out again after a discard. Example: a
    // start gives 1, a discard follows, the next start gives 2; a late stop with 1 removes nothing
    // and the mark stays.
    const int token = ++m_counter;
    m_tokens[key].insert(token);
    m_scopes[key] = UpdatingScope::core;
    // A further start of a marked key only adds a token; the set is unchanged, so the cell is not
    // set again.
    if (!value()->contains(key)) {
        QSet<QString> next = *value();
        next.insert(key);
        set(cells::share(std::move(next)));
    }
    return token;
}

void UpdatingKeys::stop(const QString &key, int token)
{
    auto it = m_tokens.find(key);
    if (it == m_tokens.end())
        return;
    it->remove(token);
    // The mark ends only with the last token, so overlapping updates of one key keep it alive
    // until each has stopped.
    if (it->isEmpty())
        discard({key});
}

void UpdatingKeys::stopKeys(const QStringList &keys) { discard(keys); }

std::optional<UpdatingScope> UpdatingKeys::scopeOf(const QString &key) const
{
    auto it = m_scopes.constFind(key);
    return it == m_scopes.constEnd() ? std::nullopt : std::optional<UpdatingScope>(*it);
}

void UpdatingKeys::discard(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    QSet<QString> next = *value();
    // Tokens and scopes are dropped before the cell is set, so a listener that asks scopeOf finds
    // them consistent with the new set.
    for (const QString &key : keys) {
        m_tokens.remove(key);
        m_scopes.remove(key);
        next.remove(key);
    }
    // Keys are only taken out here, so an equal size means that nothing changed.
    if (next.size() != value()->size())
        set(cells::share(std::move(next)));
}

// ---- UpdatingAction ----

UpdatingAction::UpdatingAction(std::shared_ptr<UpdatingKeys> keys) : m_keys(std::move(keys))
{
    auto follow = [this](const cells::Shared<QSet<QString>> &set) {
        // Ages of vanished marks are erased, so a key that is marked again later starts from zero.
        for (auto it = m_ages.begin(); it != m_ages.end();)
            it = set->contains(it.key()) ? std::next(it) : m_ages.erase(it);
        if (set->isEmpty()) {
            m_timer.reset();
        } else if (!m_timer) {
            m_timer = Clock::instance().createTimer();
            QObject::connect(m_timer.get(), &Timer::timeout, [this]() { sweep(); });
            m_timer->start(kSweepMs);
        }
    };
    m_watch = m_keys->listen(follow);
    // Called once by hand to pick up marks that were set before this object began to listen.
    follow(m_keys->value());
}

UpdatingAction::~UpdatingAction() { m_timer.reset(); }

void UpdatingAction::sweep()
{
    QStringList stale;
    const QSet<QString> keys = *m_keys->value();
    for (const QString &key : keys) {
        if (m_keys->scopeOf(key) != UpdatingScope::core)
            continue;
        // The first sweep gives 30 s and the sixth 180 s, which reaches the limit. A mark set
        // between two ticks is charged a full 30 s at the next one, so it can go up to 30 s early.
        const qint64 age = m_ages.value(key, 0) + kSweepMs;
        m_ages[key] = age;
        if (age >= kStaleMs)
            stale.append(key);
    }
    if (stale.isEmpty())
        return;
    stale.sort();
    commonPrint().log(QStringLiteral("discard stale updating state: ") + stale.join(QStringLiteral(", ")), LogLevel::warning);
    m_keys->stopKeys(stale);
}

// ---- GeoResourceAction ----

namespace {
// The core's refusal as an error (thrown from a plain function).
void throwIfRefused(const QString &reply)
{
    if (!reply.isEmpty())
        throw MessageException(reply);
}
} // namespace

GeoResourceAction::GeoResourceAction(GeoResourceDeps deps) : m_deps(std::move(deps))
{
    if (m_deps.coreStatus)
        m_statusWatch = m_deps.coreStatus->listen([this](CoreStatus status) {
            if (status == CoreStatus::connected)
                return;
            m_requested.clear();
            m_tokens.clear();
        });
}

void GeoResourceAction::startUpdating(GeoResource resource)
{
    // One token is held per resource: the core's start event after a request finds it here and
    // takes no second one, so a single stop is enough.
    if (m_tokens.contains(resource))
        return;
    m_tokens.insert(resource, m_deps.keys->start(geoResourceUpdatingKey(resource)));
}

// With a token, only the update that holds it is ended; without one, whichever update is held.
void GeoResourceAction::stopUpdating(GeoResource resource, std::optional<int> token)
{
    auto it = m_tokens.find(resource);
    if (it == m_tokens.end() || (token && *token != it.value()))
        return;
    const int held = it.value();
    m_tokens.erase(it);
    m_deps.keys->stop(geoResourceUpdatingKey(resource), held);
}

QCoro::Task<> GeoResourceAction::updateGeoResource(GeoResource resource)
{
    // The apply comes first: if it throws, the resource is neither marked nor requested.
    if (m_deps.applyProfileForced) {
        QCoro::Task<> applying = m_deps.applyProfileForced();
        co_await std::move(applying);
    }
    // Recorded before the core is asked, because its events may arrive before the reply.
    m_requested.insert(resource);
    startUpdating(resource);
    // Remembered across the wait, so a late failure cannot end an update that started in the
    // meantime.
    const std::optional<int> token = m_tokens.contains(resource) ? std::optional<int>(m_tokens.value(resource)) : std::nullopt;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> asking = m_deps.updateGeoData(enumName(resource));
        const QString reply = co_await std::move(asking);
        throwIfRefused(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    // An accepted request leaves the mark in place; the reply does not mean that the update is
    // finished.
    if (!failure)
        co_return;
    m_requested.remove(resource);
    stopUpdating(resource, token);
    std::rethrow_exception(failure);
}

void GeoResourceAction::updateGeoResourceUrl(GeoResource resource, const QString &url)
{
    if (!StringExtension::isUrl(url))
        throw MessageException(appLocalizations().urlTip(appLocalizations().url()));
    m_deps.patchClashConfig->update([&](PatchClashConfig patch) {
        patch.geoXUrl = GeoResourceUrlMapExt::copyWithResource(patch.geoXUrl, resource, url);
        return patch;
    });
    if (m_deps.applyProfileDebounceForced)
        m_deps.applyProfileDebounceForced();
}

void GeoResourceAction::handleCoreUpdate(const QString &name, bool updating, bool skipped, const QString &error)
{
    const GeoResource resource = geoResourceFromJson(name.toLower());
    // Removing the request both tests and consumes it, so a requested update gives one notice,
    // while an update nobody requested here ends without one.
    if (!updating && m_requested.remove(resource) && m_deps.showNotice) {
        if (!error.isEmpty())
            m_deps.showNotice(MessageLevel::error, error);
        else
            m_deps.showNotice(MessageLevel::info, skipped ? appLocalizations().geoSkipped(enumName(resource))
                                                          : appLocalizations().geoUpdated(enumName(resource)));
    }
    if (updating)
        startUpdating(resource);
    else
        stopUpdating(resource, std::nullopt);
}
