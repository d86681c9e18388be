#include "core/desktop/desktop_core_lifecycle.h"

#include "core/desktop/race.h"

#include <QRandomGenerator>

QString wireName(DesktopCorePhase phase)
{
    switch (phase) {
    case DesktopCorePhase::idle: return QStringLiteral("idle");
    case DesktopCorePhase::starting: return QStringLiteral("starting");
    case DesktopCorePhase::running: return QStringLiteral("running");
    case DesktopCorePhase::stopping: return QStringLiteral("stopping");
    case DesktopCorePhase::failed: return QStringLiteral("failed");
    case DesktopCorePhase::closed: return QStringLiteral("closed");
    }
    return {};
}

QString wireName(CoreLifecycleOutcome outcome)
{
    switch (outcome) {
    case CoreLifecycleOutcome::applied: return QStringLiteral("applied");
    case CoreLifecycleOutcome::coalesced: return QStringLiteral("coalesced");
    case CoreLifecycleOutcome::superseded: return QStringLiteral("superseded");
    }
    return {};
}

QString createCoreSessionId()
{
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

// ---------------------------------------------------------------------------

DesktopCoreFailure::DesktopCoreFailure(QString code, DesktopCorePhase phase, qint64 revision)
    : m_code(std::move(code)), m_phase(phase), m_revision(revision)
{
    refreshText();
}

DesktopCoreFailure &DesktopCoreFailure::about(const DesktopCoreSession &session)
{
    m_session = session.id;
    m_owner = session.owner();
    m_pid = session.pid();
    m_generation = session.generation;
    refreshText();
    return *this;
}

DesktopCoreFailure &DesktopCoreFailure::about(const CoreProcessLease &lease)
{
    m_session = lease.sessionId();
    m_owner = lease.owner();
    m_pid = lease.pid();
    refreshText();
    return *this;
}

DesktopCoreFailure &DesktopCoreFailure::because(std::exception_ptr cause, QString stackTrace)
{
    m_cause = std::move(cause);
    m_stackTrace = std::move(stackTrace);
    refreshText();
    return *this;
}

std::optional<QString> DesktopCoreFailure::causeText() const
{
    if (!m_cause)
        return std::nullopt;
    return exceptionText(m_cause);
}

void DesktopCoreFailure::refreshText()
{
    const QString null = QStringLiteral("null");
    setText(QStringLiteral("DesktopCoreFailure(%1, DesktopCorePhase.%2, revision: %3, session: %4, owner: %5, pid: %6, generation: %7, cause: %8)")
                .arg(m_code, wireName(m_phase), QString::number(m_revision), m_session.value_or(null),
                     m_owner ? QStringLiteral("CoreProcessOwner.") + wireName(*m_owner) : null, m_pid ? QString::number(*m_pid) : null,
                     m_generation ? QString::number(*m_generation) : null, causeText().value_or(null)));
}

// ---------------------------------------------------------------------------

// Watches the binding's events for one connection, bounded in time. It starts
// before the core is launched, since an event nobody listens to is lost.
class DesktopCoreLifecycle::ConnectionWaiter {
public:
    ConnectionWaiter(const DesktopCoreTransportBinding &binding, qint64 limitMs) : m_timer(Clock::instance().createTimer())
    {
        const Promise<TransportConnected> result = m_result;
        m_subscription = binding.events().listen(
            [result](const DesktopTransportEvent &event) {
                if (const auto *connected = std::get_if<TransportConnected>(&event))
                    result.complete(*connected);
                else if (const auto *failed = std::get_if<TransportFailed>(&event))
                    result.fail(failed->error);
            },
            {}, [result]() { result.failWith(TransportException(QStringLiteral("Core transport closed before connection"))); });
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &Timer::timeout, [result, limitMs]() {
            result.failWith(TimeoutException(QStringLiteral("Core transport connection timed out"), limitMs));
        });
        m_timer->start(limitMs);
    }
    ~ConnectionWaiter() { stop(); }

    const Promise<TransportConnected> &result() const { return m_result; }
    void stop()
    {
        m_timer->stop();
        m_subscription.cancel();
    }

private:
    Promise<TransportConnected> m_result;
    Subscription m_subscription;
    std::unique_ptr<Timer> m_timer;
};

// ---------------------------------------------------------------------------

DesktopCoreLifecycle::DesktopCoreLifecycle(std::shared_ptr<HelperLauncherResolver> resolver, TransportFactory transportFactory,
                                           DesktopCoreTimeouts timeouts, SessionIdFactory sessionIdFactory)
    : m_transportFactory(std::move(transportFactory)), m_resolver(std::move(resolver)), m_timeouts(timeouts),
      m_sessionIdFactory(std::move(sessionIdFactory)), m_binding(DesktopCoreTransportBinding::create(m_transportFactory()))
{
    m_transportSubscription = m_binding->events().listen([this](const DesktopTransportEvent &event) { handleTransportEvent(event); });
}

DesktopCoreLifecycle::~DesktopCoreLifecycle() = default;

std::shared_ptr<DesktopCoreLifecycle> DesktopCoreLifecycle::create(std::shared_ptr<HelperLauncherResolver> resolver, TransportFactory transportFactory,
                                                                   DesktopCoreTimeouts timeouts, SessionIdFactory sessionIdFactory)
{
    return std::shared_ptr<DesktopCoreLifecycle>(
        new DesktopCoreLifecycle(std::move(resolver), std::move(transportFactory), timeouts, std::move(sessionIdFactory)));
}

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::start() { return submit(Target::running); }
QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::stop() { return submit(Target::stopped); }
QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::restart() { return submit(Target::restarted); }

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::close()
{
    if (!m_closeResult) {
        m_closeResult = Promise<CoreLifecycleResult>();
        [](QCoro::Task<CoreLifecycleResult> closing, Promise<CoreLifecycleResult> answer) -> QCoro::Task<> {
            try {
                answer.complete(co_await std::move(closing));
            } catch (...) {
                answer.fail(std::current_exception());
            }
        }(submit(Target::closed), *m_closeResult);
    }
    const auto answer = *m_closeResult;
    co_return co_await answer;
}

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::submit(Target target)
{
    if (m_closed)
        throw DesktopCoreFailure(QStringLiteral("lifecycle_closed"), DesktopCorePhase::closed, m_revision);
    if (target == Target::closed)
        m_closed = true;
    const Intent intent{++m_revision, target};
    const PendingCommand command{intent, Promise<CoreLifecycleResult>()};
    m_pending.push_back(command);
    m_latest = intent;
    const Promise<> fired = std::exchange(m_wake, Promise<>());
    fired.complete();
    ensureWorker();
    co_return co_await command.completion;
}

void DesktopCoreLifecycle::ensureWorker()
{
    if (m_workerRunning)
        return;
    m_workerRunning = true;
    [](std::shared_ptr<DesktopCoreLifecycle> self) -> QCoro::Task<> { co_await self->runWorker(); }(shared_from_this());
}

QCoro::Task<> DesktopCoreLifecycle::runWorker()
{
    while (!m_pending.empty()) {
        if (m_disconnectCleanup) {
            const Promise<> cleanup = *m_disconnectCleanup;
            co_await cleanup;
        }
        const Intent intent = m_latest;
        std::optional<Achievement> achievement;
        std::exception_ptr error;
        try {
            achievement = co_await reconcile(intent);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            const Intent latest = m_latest;
            if (satisfies(*achievement, latest.target))
                completeCommands(latest);
            continue;
        }
        const DesktopCoreFailure failure = asFailure(error, intent.revision);
        if (m_latest.revision == intent.revision) {
            publish(DesktopCoreState::failed());
            failCommands(intent.revision, failure);
        } else if (m_latest.target != Target::closed) {
            failCommands(intent.revision, failure);
        }
        // Otherwise a close waits: the next pass closes.
    }
    m_workerRunning = false;
}

DesktopCoreFailure DesktopCoreLifecycle::asFailure(std::exception_ptr error, qint64 revision) const
{
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure &failure) {
        return failure;
    } catch (...) {
    }
    return DesktopCoreFailure(QStringLiteral("lifecycle_error"), m_state.phase(), revision).because(error);
}

bool DesktopCoreLifecycle::satisfies(Achievement achievement, Target target)
{
    switch (target) {
    case Target::running: return achievement == Achievement::runningExisting || achievement == Achievement::runningFresh;
    case Target::restarted: return achievement == Achievement::runningFresh;
    case Target::stopped: return achievement == Achievement::idle;
    case Target::closed: return achievement == Achievement::closed;
    }
    return false;
}

bool DesktopCoreLifecycle::targetsCoalesce(Target a, Target b)
{
    const auto starting = [](Target t) { return t == Target::running || t == Target::restarted; };
    return (starting(a) && starting(b)) || a == b;
}

void DesktopCoreLifecycle::completeCommands(const Intent &intent)
{
    std::vector<std::pair<Promise<CoreLifecycleResult>, CoreLifecycleOutcome>> answers;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->intent.revision > intent.revision) {
            ++it;
            continue;
        }
        CoreLifecycleOutcome outcome = CoreLifecycleOutcome::superseded;
        if (it->intent.revision == intent.revision)
            outcome = CoreLifecycleOutcome::applied;
        else if (targetsCoalesce(it->intent.target, intent.target))
            outcome = CoreLifecycleOutcome::coalesced;
        answers.emplace_back(it->completion, outcome);
        it = m_pending.erase(it);
    }
    for (const auto &[completion, outcome] : answers)
        completion.complete(CoreLifecycleResult{outcome});
}

void DesktopCoreLifecycle::failCommands(qint64 upToRevision, const DesktopCoreFailure &failure)
{
    std::vector<Promise<CoreLifecycleResult>> failed;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->intent.revision <= upToRevision) {
            failed.push_back(it->completion);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &completion : failed)
        completion.failWith(failure);
}

bool DesktopCoreLifecycle::wantsRunning() const { return m_latest.target == Target::running || m_latest.target == Target::restarted; }

void DesktopCoreLifecycle::publish(DesktopCoreState state)
{
    m_state = std::move(state);
    m_states.add(m_state);
}

QCoro::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::reconcile(Intent intent)
{
    if (m_obsoleteLease)
        co_await stopUnconfirmedLease(m_obsoleteLease, intent.target == Target::closed);
    switch (intent.target) {
    case Target::closed:
        if (m_session)
            co_await stopSession(m_session, intent.revision, true);
        m_transportSubscription.cancel();
        co_await m_binding->close();
        publish(DesktopCoreState::closed());
        m_states.close();
        m_failures.close();
        co_return Achievement::closed;
    case Target::stopped:
        if (m_session)
            co_await stopSession(m_session, intent.revision, false);
        if (m_latest.target == Target::stopped)
            publish(DesktopCoreState::idle());
        co_return Achievement::idle;
    case Target::restarted:
        if (m_session)
            co_await stopSession(m_session, intent.revision, m_closed);
        if (!wantsRunning())
            co_return abandonedStart();
        co_return co_await startForIntent(intent);
    case Target::running:
        if (m_session && m_state.isRunning())
            co_return Achievement::runningExisting;
        if (m_session) {
            co_await stopSession(m_session, intent.revision, m_closed);
            if (!wantsRunning())
                co_return abandonedStart();
        }
        co_return co_await startForIntent(intent);
    }
    co_return Achievement::idle;
}

QCoro::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::startForIntent(Intent intent)
{
    const bool running = co_await startSession(intent.revision);
    co_return running ? Achievement::runningFresh : abandonedStart();
}

DesktopCoreLifecycle::Achievement DesktopCoreLifecycle::abandonedStart()
{
    if (m_latest.target == Target::stopped)
        publish(DesktopCoreState::idle());
    return Achievement::idle;
}

QCoro::Task<bool> DesktopCoreLifecycle::startSession(qint64 revision)
{
    const QString id = m_sessionIdFactory();
    publish(DesktopCoreState::starting());
    std::shared_ptr<CoreProcessLauncher> launcher;
    std::shared_ptr<CoreProcessLease> lease;
    std::unique_ptr<ConnectionWaiter> waiter;
    bool released = false;
    std::exception_ptr error;
    try {
        const bool ready = co_await ensureTransportReady();
        if (!ready)
            co_return false;
        launcher = co_await m_resolver->resolve();
        if (!wantsRunning())
            co_return false;
        waiter = std::make_unique<ConnectionWaiter>(*m_binding, m_timeouts.connectionMs);
        lease = co_await launcher->start(m_binding->socketPath(), id);
        if (lease->sessionId() != id) {
            released = true;
            co_await releaseStartLease(lease, revision);
            throw DesktopCoreFailure(QStringLiteral("session_mismatch"), DesktopCorePhase::starting, revision).about(*lease);
        }
        if (wantsRunning()) {
            const auto connection = co_await waitForConnectionWhileWanted(*waiter);
            if (connection && wantsRunning()) {
                auto session = std::make_shared<const DesktopCoreSession>(DesktopCoreSession{id, lease, connection->generation});
                m_session = session;
                m_sessionDisconnect = std::make_shared<SessionDisconnect>(SessionDisconnect{session, Promise<>()});
                publish(DesktopCoreState::running(session));
                waiter->stop();
                co_return true;
            }
        }
        released = true;
        co_await releaseStartLease(lease, revision);
        waiter->stop();
        co_return false;
    } catch (...) {
        error = std::current_exception();
    }
    if (waiter)
        waiter->stop();
    if (lease && !released)
        co_await releaseStartLease(lease, revision);
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure &) {
        throw;
    } catch (...) {
    }
    throw DesktopCoreFailure(QStringLiteral("start_failed"), DesktopCorePhase::starting, revision).because(error);
}

QCoro::Task<bool> DesktopCoreLifecycle::ensureTransportReady()
{
    DesktopTransportState state = m_binding->state();
    if (state == DesktopTransportState::failed || state == DesktopTransportState::closed || (state == DesktopTransportState::connected && !m_session))
        co_await m_binding->replace(m_transportFactory());
    state = m_binding->state();
    if (state == DesktopTransportState::ready || state == DesktopTransportState::connected)
        co_return true;
    const Promise<> opening;
    [](std::shared_ptr<DesktopCoreTransportBinding> binding, qint64 limitMs, Promise<> done) -> QCoro::Task<> {
        try {
            co_await withTimeout(binding->open(), limitMs, QStringLiteral("Core transport open timed out"));
            done.complete();
        } catch (...) {
            done.fail(std::current_exception());
        }
    }(m_binding, m_timeouts.transportOpenMs, opening);
    for (;;) {
        const Promise<> wake = m_wake;
        co_await desktop::firstOf(opening, wake);
        if (opening.isCompleted()) {
            opening.get();
            co_return true;
        }
        // The opening goes on by itself when the start is no longer wanted.
        if (!wantsRunning())
            co_return false;
    }
}

QCoro::Task<std::optional<TransportConnected>> DesktopCoreLifecycle::waitForConnectionWhileWanted(ConnectionWaiter &waiter)
{
    const Promise<TransportConnected> connection = waiter.result();
    for (;;) {
        if (!wantsRunning())
            co_return std::nullopt;
        if (connection.isCompleted())
            co_return connection.get();
        const Promise<> wake = m_wake;
        co_await desktop::firstOf(connection, wake);
        if (connection.isCompleted())
            co_return connection.get();
    }
}

QCoro::Task<> DesktopCoreLifecycle::releaseStartLease(std::shared_ptr<CoreProcessLease> lease, qint64 revision)
{
    CoreProcessStopResult result;
    std::exception_ptr error;
    try {
        result = co_await lease->stop(m_timeouts.processStopMs);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        m_obsoleteLease = lease;
        throw DesktopCoreFailure(QStringLiteral("process_cleanup_failed"), DesktopCorePhase::stopping, revision).about(*lease).because(error);
    }
    if (!result.confirmed) {
        m_obsoleteLease = lease;
        throw DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, revision).about(*lease);
    }
    if (m_obsoleteLease == lease)
        m_obsoleteLease.reset();
}

QCoro::Task<> DesktopCoreLifecycle::stopSession(std::shared_ptr<const DesktopCoreSession> session, qint64 revision, bool closing)
{
    publish(DesktopCoreState::stopping());
    const std::shared_ptr<SessionDisconnect> watch = (m_sessionDisconnect && m_sessionDisconnect->session == session)
                                                         ? m_sessionDisconnect
                                                         : std::make_shared<SessionDisconnect>(SessionDisconnect{session, Promise<>()});
    CoreProcessStopResult result;
    std::exception_ptr error;
    try {
        result = co_await session->lease->stop(m_timeouts.processStopMs);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const DesktopCoreFailure &) {
            throw;
        } catch (...) {
        }
        if (!closing)
            throw DesktopCoreFailure(QStringLiteral("stop_failed"), DesktopCorePhase::stopping, revision).about(*session).because(error);
        clearSession(session);
        co_return;
    }
    if (!result.confirmed) {
        if (!closing)
            throw DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, revision).about(*session);
        clearSession(session);
        co_return;
    }
    if (!watch->isCompleted())
        co_await desktop::firstOf(watch->signal, desktop::nextTurn());
    clearSession(session);
    // No connection of the old core may survive into the next session.
    if (!watch->isCompleted() && !m_closed)
        co_await m_binding->replace(m_transportFactory());
}

QCoro::Task<> DesktopCoreLifecycle::stopUnconfirmedLease(std::shared_ptr<CoreProcessLease> lease, bool closing)
{
    CoreProcessStopResult result;
    std::exception_ptr error;
    try {
        result = co_await lease->stop(m_timeouts.processStopMs);
    } catch (...) {
        error = std::current_exception();
    }
    const auto forget = [this, &lease]() {
        if (m_obsoleteLease == lease)
            m_obsoleteLease.reset();
    };
    if (error) {
        if (!closing)
            std::rethrow_exception(error);
        forget();
        co_return;
    }
    if (result.confirmed || closing) {
        forget();
        co_return;
    }
    throw DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, m_latest.revision).about(*lease);
}

void DesktopCoreLifecycle::clearSession(const std::shared_ptr<const DesktopCoreSession> &session)
{
    if (m_session == session)
        m_session.reset();
    if (m_sessionDisconnect && m_sessionDisconnect->session == session)
        m_sessionDisconnect.reset();
}

void DesktopCoreLifecycle::handleTransportEvent(const DesktopTransportEvent &event)
{
    const auto *disconnected = std::get_if<TransportDisconnected>(&event);
    if (disconnected && m_sessionDisconnect)
        m_sessionDisconnect->record(disconnected->generation);
    if (!m_state.isRunning() || !m_session)
        return;
    if (disconnected && disconnected->generation == m_session->generation)
        handleUnexpectedDisconnect(m_session, QStringLiteral("unexpected_disconnect"), nullptr, {});
    else if (const auto *failed = std::get_if<TransportFailed>(&event))
        handleUnexpectedDisconnect(m_session, QStringLiteral("transport_failed"), failed->error, failed->stackTrace);
}

void DesktopCoreLifecycle::handleUnexpectedDisconnect(std::shared_ptr<const DesktopCoreSession> session, const QString &code,
                                                      std::exception_ptr cause, QString stackTrace)
{
    if (m_disconnectCleanup || session != m_session)
        return;
    m_session.reset();
    m_sessionDisconnect.reset();
    DesktopCoreFailure failure(code, DesktopCorePhase::running, m_revision);
    failure.about(*session);
    if (cause)
        failure.because(cause, std::move(stackTrace));
    publish(DesktopCoreState::failed());
    m_failures.add(failure);

    m_disconnectCleanup = Promise<>();
    [](std::shared_ptr<DesktopCoreLifecycle> self, std::shared_ptr<CoreProcessLease> lease, Promise<> done) -> QCoro::Task<> {
        bool confirmed = false;
        try {
            const CoreProcessStopResult result = co_await lease->stop(self->m_timeouts.processStopMs);
            confirmed = result.confirmed;
        } catch (...) {
        }
        if (!confirmed)
            self->m_obsoleteLease = lease;
        self->m_disconnectCleanup.reset();
        done.complete();
    }(shared_from_this(), session->lease, *m_disconnectCleanup);
}
