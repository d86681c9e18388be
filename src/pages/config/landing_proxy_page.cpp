/*
 * Backs the list of landing proxies and the form that edits one of them. The page works on its own
 * copy of the store: load() fills it, and put(), activateTask() and removeTask() change it and
 * then call write(), which saves the copy whole and emits changed. So load() has to come before
 * the first change, or write() saves a copy that was never read. The form touches no store: init()
 * takes an entry map, submit() returns a checked one, and its "editing" mark tells put() whether
 * to replace or append.
 */
#include "pages/config/landing_proxy_page.h"
#include "l10n/follow_language.h"

#include "foundation/async.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "widgets/dialogs.h"

#include <QDateTime>

#include <algorithm>
#include <QPointer>

namespace {

// Built at the first call and shared from then on; setDefault() assigns through this reference, so
// it has to stay a reference to the one static object.
LandingSeams &landingDefaultSeams()
{
    static LandingSeams seams = LandingSeams::defaults();
    return seams;
}

} // namespace

LandingSeams LandingSeams::defaults()
{
    LandingSeams seams;
    seams.repository = []() { return std::make_shared<LandingProxyRepository>(); };
    // Finishes at once, so with the defaults the busy state ends without any setup having run.
    seams.applyProfile = []() -> QCoro::Task<> { co_return; };
    seams.confirmDelete = [](QString message) -> QCoro::Task<bool> {
        const AppLocalizations &t = appLocalizations();
        MessageOptions options;
        options.title = t.delete_();
        options.confirmText = t.delete_();
        const std::optional<bool> answer = co_await Dialogs::showMessage(message, options);
        // A dialog that ends without an answer counts as a no; only an explicit true deletes.
        co_return answer.value_or(false);
    };
    seams.nowMs = []() { return QDateTime::currentMSecsSinceEpoch(); };
    return seams;
}

// Pages already built keep the seams they copied; later pages, and each submit() of the form, see
// the new ones.
void LandingSeams::setDefault(LandingSeams seams) { landingDefaultSeams() = std::move(seams); }

LandingSeams LandingSeams::current() { return landingDefaultSeams(); }

// ---- rules ----

QString LandingRules::title(const LandingProxyData &item)
{
    return item.label.isEmpty() ? item.ip + QLatin1Char(':') + QString::number(item.port) : item.label;
}

QString LandingRules::subtitle(const LandingProxyData &item)
{
    QString text = item.protocol.toUpper() + QStringLiteral(" · ") + item.ip + QLatin1Char(':') + QString::number(item.port);
    if (!item.username.isEmpty())
        text += QStringLiteral(" · ") + appLocalizations().landingProxyAuth();
    return text;
}

QString LandingRules::serverError(const QString &text)
{
    return text.trimmed().isEmpty() ? appLocalizations().landingProxyServerRequired() : QString();
}

QString LandingRules::portError(const QString &text)
{
    // Blank text is caught first so that it gets the "required" message rather than the "invalid"
    // one.
    if (text.trimmed().isEmpty())
        return appLocalizations().landingProxyPortRequired();
    return LandingProxyCodec::parsePort(text) ? QString() : appLocalizations().landingProxyPortInvalid();
}

// The keys have to match those fromMap() reads: a key renamed on one side only would silently turn
// into an empty or default field on the other.
QVariantMap LandingRules::toMap(const LandingProxyData &item)
{
    return {{QStringLiteral("id"), item.id},           {QStringLiteral("label"), item.label},
            {QStringLiteral("ip"), item.ip},           {QStringLiteral("port"), item.port},
            {QStringLiteral("username"), item.username}, {QStringLiteral("password"), item.password},
            {QStringLiteral("protocol"), item.protocol}};
}

LandingProxyData LandingRules::fromMap(const QVariantMap &map)
{
    LandingProxyData item;
    item.id = map.value(QStringLiteral("id")).toString();
    item.label = map.value(QStringLiteral("label")).toString();
    item.ip = map.value(QStringLiteral("ip")).toString();
    bool ok = false;
    const int port = map.value(QStringLiteral("port")).toInt(&ok);
    // The port may arrive as a number or as text, since toInt converts both. "8080" gives 8080;
    // "70000", "abc" or a missing key give the default port.
    item.port = ok && port >= 1 && port <= 65535 ? port : LandingProxyCodec::kDefaultPort;
    item.username = map.value(QStringLiteral("username")).toString();
    item.password = map.value(QStringLiteral("password")).toString();
    const QString protocol = map.value(QStringLiteral("protocol")).toString();
    // Only the exact lower-case "http" is kept; any other value, even "HTTP", becomes socks5.
    item.protocol = protocol == QLatin1String("http") ? protocol : QStringLiteral("socks5");
    return item;
}

// ---- page ----

LandingProxyPage::LandingProxyPage(QObject *parent) : LandingProxyPage(LandingSeams::current(), parent) {}

LandingProxyPage::LandingProxyPage(LandingSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams)) { followLanguage(this); }

QVariantList LandingProxyPage::items() const
{
    QVariantList list;
    for (const LandingProxyData &item : m_store.items) {
        QVariantMap row = LandingRules::toMap(item);
        row.insert(QStringLiteral("title"), LandingRules::title(item));
        row.insert(QStringLiteral("subtitle"), LandingRules::subtitle(item));
        row.insert(QStringLiteral("active"), m_store.activeId && *m_store.activeId == item.id);
        list.append(row);
    }
    return list;
}

void LandingProxyPage::load()
{
    m_repository = m_seams.repository ? m_seams.repository() : std::make_shared<LandingProxyRepository>();
    const LandingStoreRead read = m_repository->load();
    m_store = read.store;
    // Set anew at each load, so a read without losses clears an earlier notice.
    m_notice = read.lossy() ? appLocalizations().landingProxyStoreKept() : QString();
    m_loading = false;
    emit changed();
}

bool LandingProxyPage::write()
{
    if (!m_repository)
        m_repository = m_seams.repository ? m_seams.repository() : std::make_shared<LandingProxyRepository>();
    // After a failed save the change stays in m_store and on screen; the next write() tries the
    // whole store again, this change included.
    const bool written = m_repository->save(m_store);
    if (!written)
        Dialogs::showNotifier(appLocalizations().databaseWriteFailedTip(), MessageLevel::error);
    emit changed();
    return written;
}

QVariantMap LandingProxyPage::entry(const QString &id) const
{
    for (const LandingProxyData &item : m_store.items)
        if (item.id == id)
            return LandingRules::toMap(item);
    return {};
}

void LandingProxyPage::put(const QVariantMap &entry)
{
    // submit() returns an empty map while a check fails, so passing its result straight on changes
    // nothing here.
    if (entry.isEmpty())
        return;
    LandingProxyData item = LandingRules::fromMap(entry);
    const auto holds = [this](const QString &id) {
        return std::any_of(m_store.items.cbegin(), m_store.items.cend(), [&id](const LandingProxyData &e) { return e.id == id; });
    };
    if (entry.value(QStringLiteral("editing")).toBool()) {
        // An edit of an entry deleted meanwhile is dropped.
        if (!holds(item.id))
            return;
        // Replaced in place: the entry keeps its position, and activeId still matches because the
        // id is the same.
        for (LandingProxyData &stored : m_store.items)
            if (stored.id == item.id)
                stored = item;
    } else {
        // A new entry never takes an id already in use.
        bool ok = false;
        // A taken numeric id counts up: with "5" and "6" in use, "5" becomes "7". An empty id, or
        // a taken one that is no number, first becomes the clock's value and counts up from there
        // if that is taken too.
        qint64 number = item.id.toLongLong(&ok);
        while (item.id.isEmpty() || holds(item.id))
            item.id = QString::number(ok ? ++number : (number = m_seams.nowMs ? m_seams.nowMs() : 1, ok = true, number));
        m_store.items.append(item);
    }
    write();
}

void LandingProxyPage::activate(const QString &id) { fireAndForget(activateTask(id), QStringLiteral("landing proxy activate")); }

QCoro::Task<> LandingProxyPage::activateTask(QString id)
{
    // One setup at a time: a request made while another is running is dropped, not queued.
    if (!m_busyId.isEmpty())
        co_return;
    // Activating the active entry turns it off; activating another replaces the id, so at most one
    // is active.
    if (m_store.activeId && *m_store.activeId == id)
        m_store.activeId.reset();
    else
        m_store.activeId = id;
    // Saved before the setup starts, so a setup that reads the store finds the new choice.
    write();
    m_busyId = id;
    emit changed();
    // The page can be deleted while the setup is awaited; after the await, members may be touched
    // only once this pointer has been checked.
    QPointer<LandingProxyPage> self(this);
    // Copied into the coroutine's frame, so the function and its captures outlive the page if it
    // goes away during the await.
    std::function<QCoro::Task<>()> apply = m_seams.applyProfile;
    if (apply) {
        try {
            co_await apply();
        } catch (const std::exception &e) {
            // A failed setup is only logged: the choice stays saved, and the busy state is still
            // cleared below.
            commonPrint().log(QStringLiteral("landing proxy apply failed: ") + QString::fromUtf8(e.what()), LogLevel::warning);
        }
    }
    if (!self)
        co_return;
    m_busyId.clear();
    emit changed();
}

void LandingProxyPage::remove(const QString &id) { fireAndForget(removeTask(id), QStringLiteral("landing proxy delete")); }

QCoro::Task<> LandingProxyPage::removeTask(QString id)
{
    const QVariantMap item = entry(id);
    if (item.isEmpty())
        co_return;
    const QString label = item.value(QStringLiteral("label")).toString();
    const QString name = label.isEmpty() ? item.value(QStringLiteral("ip")).toString() : label;
    QPointer<LandingProxyPage> self(this);
    const bool confirmed = co_await m_seams.confirmDelete(appLocalizations().landingProxyDeleteConfirm(name));
    if (!confirmed || !self)
        co_return;
    // Read after the question, not before, because the active entry may have changed while the
    // dialog was open.
    const bool wasActive = m_store.activeId && *m_store.activeId == id;
    m_store.items.removeIf([&id](const LandingProxyData &entry) { return entry.id == id; });
    if (wasActive)
        m_store.activeId.reset();
    write();
    // Deleting an entry that was not active needs no new setup.
    if (!wasActive || !m_seams.applyProfile)
        co_return;
    // The id no longer has a row, but while it is set activateTask() turns requests away until
    // this setup ends.
    m_busyId = id;
    emit changed();
    try {
        co_await m_seams.applyProfile();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("landing proxy apply failed: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    }
    if (!self)
        co_return;
    m_busyId.clear();
    emit changed();
}

// ---- form ----

LandingProxyForm::LandingProxyForm(QObject *parent) : QObject(parent) {}

QString LandingProxyForm::title() const
{
    return editing() ? appLocalizations().landingProxyEditTitle() : appLocalizations().landingProxyAddTitle();
}

QVariantMap LandingProxyForm::initial() const
{
    if (m_edited) {
        QVariantMap map = LandingRules::toMap(*m_edited);
        // toMap() gives the port as a number; text replaces it so that both branches hand the form
        // the same type.
        map.insert(QStringLiteral("port"), QString::number(m_edited->port));
        return map;
    }
    return {{QStringLiteral("label"), QString()},    {QStringLiteral("ip"), QString()},
            {QStringLiteral("port"), QStringLiteral("1080")}, {QStringLiteral("username"), QString()},
            {QStringLiteral("password"), QString()}, {QStringLiteral("protocol"), QStringLiteral("socks5")}};
}

void LandingProxyForm::init(const QVariantMap &entry)
{
    if (entry.isEmpty())
        m_edited.reset();
    else
        m_edited = LandingRules::fromMap(entry);
    emit changed();
}

QVariantMap LandingProxyForm::submit(const QString &label, const QString &protocol, const QString &server, const QString &port,
                                     const QString &username, const QString &password) const
{
    if (!LandingRules::serverError(server).isEmpty() || !LandingRules::portError(port).isEmpty())
        return {};
    LandingProxyData item;
    // An edited entry keeps its id so that put() can find it. A new one gets the time in
    // milliseconds, which put() moves on if it is already in use.
    item.id = m_edited ? m_edited->id : QString::number(LandingSeams::current().nowMs ? LandingSeams::current().nowMs()
                                                                                      : QDateTime::currentMSecsSinceEpoch());
    item.label = label.trimmed();
    item.ip = server.trimmed();
    // The fallback is not reached, as portError() has already refused text that parsePort() cannot
    // read.
    item.port = LandingProxyCodec::parsePort(port).value_or(LandingProxyCodec::kDefaultPort);
    item.username = username.trimmed();
    item.password = password.trimmed();
    item.protocol = protocol == QLatin1String("http") ? protocol : QStringLiteral("socks5");
    QVariantMap map = LandingRules::toMap(item);
    map.insert(QStringLiteral("editing"), editing());
    return map;
}
