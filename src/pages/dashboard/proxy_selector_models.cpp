/*
 * Keeps the state behind a node selector card and its sheet. The card takes its inputs from bound
 * cells or from a snapshot; both end in m_inputs, from which recompute() derives the shown values
 * and emits changed(). The delay cell is followed apart from the others, since the computed target
 * decides which one it is. The sheet runs one long action at a time through guarded(), and after
 * its wait each action checks that the sheet still exists and is valid before writing a message.
 * Closing is final for a sheet object.
 */
#include "pages/dashboard/proxy_selector_models.h"
#include "l10n/follow_language.h"

#include <QTimer>

#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"

#include <QPointer>

namespace {

// Must build the same key as the "delays" entries of a snapshot: proxy, line break, address. With
// no address the key still ends in the line break.
QString selectorDelayKey(const QString &proxy, const QString &url) { return proxy + QLatin1Char('\n') + url; }

GroupType selectorGroupType(const QString &text)
{
    const QStringList names = groupTypeValueList();
    // The index is cast straight to the enum, so groupTypeValueList() has to keep the order of
    // GroupType. An unknown or missing name becomes Selector.
    const qsizetype at = names.indexOf(text);
    return at >= 0 ? GroupType(at) : GroupType::Selector;
}

} // namespace

ProxySelectorCardModel::ProxySelectorCardModel(QObject *parent) : QObject(parent)
{
    recompute();
    // The card keeps its texts: a language change makes them again, the
    // subscription's message among them.
    followLanguage(this, [this]() {
        // Bound cells are read again because statusMessage is stored as finished text. Without
        // cells that message stays as given, and only the texts made in cardText() change.
        if (m_cells)
            readCells();
        recompute();
    });
}

void ProxySelectorCardModel::setInputs(ProxySelectorInputs inputs)
{
    // On a bound card these inputs last only until the next cell change, when readCells() replaces
    // them.
    m_inputs = std::move(inputs);
    recompute();
}

void ProxySelectorCardModel::setSnapshot(const QVariantMap &snapshot)
{
    ProxySelectorInputs in;
    in.currentGroupNames = snapshot.value(QStringLiteral("currentGroups")).toStringList();
    for (const QVariant &item : snapshot.value(QStringLiteral("groups")).toList()) {
        const QVariantMap g = item.toMap();
        Group group;
        group.name = g.value(QStringLiteral("name")).toString();
        group.type = selectorGroupType(g.value(QStringLiteral("type")).toString());
        // The contains() checks keep "absent" apart from "empty": a missing testUrl lets a nested
        // group take the outer group's address in resolveSelection().
        if (g.contains(QStringLiteral("now")))
            group.now = g.value(QStringLiteral("now")).toString();
        if (g.contains(QStringLiteral("testUrl")))
            group.testUrl = g.value(QStringLiteral("testUrl")).toString();
        for (const QString &name : g.value(QStringLiteral("all")).toStringList())
            group.all.append(Proxy{name, QString(), std::nullopt});
        in.groups.append(group);
    }
    const QVariantMap selected = snapshot.value(QStringLiteral("selected")).toMap();
    for (auto it = selected.begin(); it != selected.end(); ++it)
        in.selectedMap.insert(it.key(), it.value().toString());
    const QVariantMap delays = snapshot.value(QStringLiteral("delays")).toMap();
    for (auto it = delays.begin(); it != delays.end(); ++it)
        in.delays.insert(it.key(), it.value().toInt());
    in.subscriptionValid = snapshot.value(QStringLiteral("valid")).toBool();
    if (snapshot.contains(QStringLiteral("message")))
        in.statusMessage = snapshot.value(QStringLiteral("message")).toString();
    in.hasSubscriptionProfile = snapshot.value(QStringLiteral("hasSubscriptionProfile")).toBool();
    if (snapshot.contains(QStringLiteral("store")))
        in.store = snapshot.value(QStringLiteral("store")).toLongLong();
    setInputs(std::move(in));
}

void ProxySelectorCardModel::bind(ProxySelectorCells cells)
{
    // The old subscriptions go first, so that no callback from an earlier binding remains once
    // m_cells is replaced.
    m_watches.clear();
    m_cells = std::move(cells);
    const auto again = [this]() {
        readCells();
        recompute();
    };
    const ProxySelectorCells &c = *m_cells;
    if (c.currentGroups)
        m_watches.push_back(c.currentGroups->listen(again));
    if (c.groups)
        m_watches.push_back(c.groups->listen(again));
    if (c.currentProfile)
        m_watches.push_back(c.currentProfile->listen(again));
    if (c.subscriptionStatus)
        m_watches.push_back(c.subscriptionStatus->listen(again));
    if (c.profiles)
        m_watches.push_back(c.profiles->listen(again));
    // Fills the card at once from the current values instead of waiting for a first change.
    again();
}

void ProxySelectorCardModel::readCells()
{
    // Needs m_cells to be set; callers check or set it first. Inputs are built from scratch, so a
    // cell that was not supplied leaves its default and nothing stale survives. The delays map
    // stays empty, because a bound card reads delay cells instead.
    const ProxySelectorCells &c = *m_cells;
    ProxySelectorInputs in;
    if (c.currentGroups)
        for (const Group &g : c.currentGroups->value().value)
            in.currentGroupNames.append(g.name);
    if (c.groups && c.groups->value())
        in.groups = *c.groups->value();
    if (c.currentProfile && c.currentProfile->value())
        in.selectedMap = c.currentProfile->value()->selectedMap;
    if (c.subscriptionStatus) {
        in.subscriptionValid = c.subscriptionStatus->value().valid;
        in.statusMessage = c.subscriptionStatus->value().messageText();
    }
    if (c.profiles && c.profiles->value())
        for (const Profile &p : *c.profiles->value())
            if (p.id == Profile::kSubscriptionProfileId && !p.url.isEmpty())
                in.hasSubscriptionProfile = true;
    if (c.store)
        in.store = c.store();
    m_inputs = std::move(in);
}

void ProxySelectorCardModel::followDelay()
{
    if (!m_cells || !m_cells->delay)
        return;
    if (!m_target) {
        // The watch is dropped before the cell, because its callback dereferences m_delayCell.
        m_delayWatch = {};
        m_delayCell.reset();
        return;
    }
    // An empty address means "none given" to the delay lookup, which takes an optional.
    const std::optional<QString> url = m_target->testUrl.isEmpty() ? std::nullopt : std::optional<QString>(m_target->testUrl);
    m_delayCell = m_cells->delay(m_target->proxy, url);
    m_delayWatch = m_delayCell->listen([this]() {
        // A new delay changes only the pill, so the group and text are not worked out again.
        m_pill = proxy_selector::delayPill(m_delayCell->value());
        emit changed();
    });
}

void ProxySelectorCardModel::setWidth(double width)
{
    // Skips repeated signals while a layout reports the same width. compact follows from m_width,
    // so it needs no update of its own.
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    emit changed();
}

void ProxySelectorCardModel::recompute()
{
    using namespace proxy_selector;
    const ProxySelectorInputs &in = m_inputs;
    m_groupName = chooseGroupName(in.currentGroupNames);
    m_available = isAvailable(in.hasSubscriptionProfile, !in.currentGroupNames.isEmpty(), in.subscriptionValid);
    m_hasProxies = !in.currentGroupNames.isEmpty() && proxy_selector::hasProxies(m_groupName, in.groups);
    const Selection selection = resolveSelection(m_hasProxies, m_groupName, in.groups, in.selectedMap);
    m_text = cardText(m_hasProxies, m_available, in.statusMessage, selection);
    // Cleared first, so a card without a target or a delay value shows no pill.
    m_pill.reset();
    const std::optional<DelayTarget> target = delayTarget(m_hasProxies, m_available, selection);
    if (m_cells && m_cells->delay) {
        // The subscription is renewed only when the proxy or address differs; other changes keep
        // the present delay cell.
        if (target != m_target) {
            m_target = target;
            followDelay();
        }
        // followDelay() only sets up the listener, so the cell's present value is read here.
        if (m_delayCell)
            m_pill = delayPill(m_delayCell->value());
    } else if (target) {
        const QString key = selectorDelayKey(target->proxy, target->testUrl);
        m_pill = delayPill(in.delays.contains(key) ? std::optional<int>(in.delays.value(key)) : std::nullopt);
    }
    emit changed();
}

void ProxySelectorCardModel::activate()
{
    // Uses the result of the last recompute(), so the tap matches what the card shows.
    if (m_available) {
        emit openSheetRequested();
        return;
    }
    // The alert stays up until it is acted on, so it keeps the plan's message
    // as a maker: a language change meanwhile rewords it.
    std::optional<StatusText> message;
    // A bound status gives a message that can be worded again later; a snapshot has only fixed
    // text.
    if (m_cells && m_cells->subscriptionStatus)
        message = m_cells->subscriptionStatus->value().message;
    else if (m_inputs.statusMessage)
        message = StatusText(*m_inputs.statusMessage);
    const StatusText text = message ? *message : StatusText(&AppLocalizations::planError);
    // A missing value counts as 1, so only an explicit 0 turns the store off.
    const bool storeEnabled = m_inputs.store.value_or(1) != 0;
    if (Messenger *messenger = m_messenger ? m_messenger() : nullptr) {
        // The window's snack bar: red, "Buy a plan", until the action or the
        // user closes it; the action asks for the plans page when the store is on.
        SnackMessage alert;
        // Captures the message maker by value, as the bar may call this long after activate() has
        // returned.
        alert.reword = [text](SnackMessage &shown) {
            shown.text = text.text();
            shown.actionLabel = appLocalizations().buyPlan();
        };
        // Called once here to give the alert its first wording.
        alert.reword(alert);
        alert.tone = MessageTone::alert;
        alert.durationMs = kAlertDurationMs;
        alert.persistent = true;
        // The bar can outlive the card, hence the QPointer. With the store off the action asks for
        // nothing.
        alert.action = [self = QPointer<ProxySelectorCardModel>(this), storeEnabled]() {
            if (self && storeEnabled)
                emit self->plansPageRequested();
        };
        messenger->show(std::move(alert));
        return;
    }
    // Without a messenger the card shows the alert itself, and the store setting is kept for
    // alertAction().
    m_alert = text;
    m_alertStoreEnabled = storeEnabled;
    emit alertChanged();
}

void ProxySelectorCardModel::alertAction()
{
    // Read before dismissAlert(), whose signal may run handlers that raise a new alert and set the
    // flag again.
    const bool toPlans = m_alertStoreEnabled;
    dismissAlert();
    if (toPlans)
        emit plansPageRequested();
}

void ProxySelectorCardModel::dismissAlert()
{
    if (!m_alert)
        return;
    m_alert.reset();
    emit alertChanged();
}

// ---- sheet ----

ProxySelectorSheetModel::ProxySelectorSheetModel(QObject *parent) : QObject(parent)
{
    // No action has run yet, so idle() must not wait on a new sheet.
    m_idle.complete();
    followLanguage(this);
}

void ProxySelectorSheetModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit changed();
}

void ProxySelectorSheetModel::setGroups(const QVariantList &groups)
{
    m_groups = groups;
    emit changed();
}

void ProxySelectorSheetModel::setMessage(const QString &text, int kind)
{
    if (!m_alive)
        return;
    m_message = std::make_pair(text, kind);
    emit messageChanged();
}

void ProxySelectorSheetModel::clearMessage()
{
    if (!m_alive || !m_message)
        return;
    m_message.reset();
    emit messageChanged();
}

void ProxySelectorSheetModel::setRunning(bool running)
{
    m_running = running;
    emit changed();
}

void ProxySelectorSheetModel::close()
{
    if (!m_alive)
        return;
    // Set before the signals, so handlers already see the sheet as closed and a nested close()
    // does nothing.
    m_alive = false;
    emit changed();
    emit closeRequested();
}

bool ProxySelectorSheetModel::closesOnSelect() const
{
    const std::optional<qint64> value = m_seams.closeOnSelect ? m_seams.closeOnSelect() : std::nullopt;
    // No seam, no value and 1 all close the sheet; any other number, such as 0, keeps it open.
    return !value || *value == 1;
}

void ProxySelectorSheetModel::selectProxy(const QString &group, const QString &proxy)
{
    if (!m_alive)
        return;
    if (m_seams.selectProxy)
        m_seams.selectProxy(group, proxy);
    if (closesOnSelect())
        QTimer::singleShot(0, this, [this]() { close(); });
}

QCoro::Task<> ProxySelectorSheetModel::idle()
{
    // Works on a copy, so the wait stays with the action that was current at the call even if a
    // later one replaces m_idle.
    Promise<> current = m_idle;
    co_await current.settled();
}

void ProxySelectorSheetModel::guarded(std::function<QCoro::Task<>()> action)
{
    if (m_running || !isValid())
        return;
    setRunning(true); // before the first wait: a second tap is refused
    Promise<> done;
    m_idle = done;
    // Everything is passed as a parameter because the coroutine's frame keeps its parameters,
    // while captures would end with this lambda when guarded() returns.
    auto run = [](QPointer<ProxySelectorSheetModel> self, std::function<QCoro::Task<>()> fn, Promise<> d) -> QCoro::Task<> {
        try {
            co_await fn();
        } catch (...) {
            // Nothing is thrown onward, so the running flag is cleared and waiters are released
            // after a failure too.
            commonPrint().log(QStringLiteral("proxy sheet action failed: ") + exceptionText(std::current_exception()), LogLevel::warning);
        }
        if (self)
            self->setRunning(false);
        // Completed even when the sheet is gone, or callers of idle() would wait forever; on a
        // living sheet running is already false by then.
        d.complete();
    };
    fireAndForget(run(QPointer<ProxySelectorSheetModel>(this), std::move(action), done), QStringLiteral("proxy sheet"));
}

void ProxySelectorSheetModel::updateNodes()
{
    QPointer<ProxySelectorSheetModel> self(this);
    guarded([self]() { return runUpdate(self); });
}

void ProxySelectorSheetModel::latencyTest()
{
    QPointer<ProxySelectorSheetModel> self(this);
    guarded([self]() { return runLatency(self); });
}

// Static with a QPointer, since the sheet can be destroyed during the wait; self has to be checked
// again after it.
QCoro::Task<> ProxySelectorSheetModel::runUpdate(QPointer<ProxySelectorSheetModel> self)
{
    if (!self || !self->isValid())
        co_return;
    const auto &t = appLocalizations();
    self->setMessage(t.updateNodeSubscription(), 3);
    // A local copy keeps the function alive through the wait, even if the sheet and its seams go
    // away.
    auto update = self->m_seams.updateNodes;
    if (!update) {
        self->clearMessage();
        co_return;
    }
    // The failure is kept rather than handled in the catch, so one validity check covers both
    // outcomes.
    std::exception_ptr failure;
    std::optional<SubscriptionImportResult> result;
    try {
        result.emplace(co_await update());
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may still be open while its selector has left the screen. The progress message is
    // then removed and the result dropped; on a closed sheet clearMessage() does nothing.
    if (!self || !self->isValid()) {
        if (self)
            self->clearMessage();
        co_return;
    }
    if (failure) {
        self->setMessage(t.updateProfileFailed(userFacingErrorMessage(failure, t)), 2);
        co_return;
    }
    // A result exists here, since a throw has already returned above. An update can also fail
    // without throwing, by carrying an error message.
    if (result->errorMessage) {
        self->setMessage(*result->errorMessage, 2);
        co_return;
    }
    // Falling back to the local profile still counts as success, with a text that mentions the
    // failed network.
    self->setMessage(result->usedLocalFallback ? t.localProfileUpdateSuccessNetworkFailed() : t.updateNodeSubscriptionSuccess(), 1);
}

QCoro::Task<> ProxySelectorSheetModel::runLatency(QPointer<ProxySelectorSheetModel> self)
{
    if (!self || !self->isValid())
        co_return;
    const auto &t = appLocalizations();
    self->setMessage(t.testingNodeLatency(), 3);
    auto test = self->m_seams.latencyTest;
    std::exception_ptr failure;
    try {
        if (test)
            co_await test();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isValid())
        co_return;
    if (failure) {
        // The details go to the log, while the user sees only a general text.
        commonPrint().log(QStringLiteral("Latency test failed: ") + exceptionText(failure), LogLevel::warning);
        self->setMessage(t.latencyTest() + QLatin1Char(' ') + t.loadingFailed(), 2);
        co_return;
    }
    self->setMessage(t.nodeTestCompleted(), 1);
}
