/*
 * Turns start, stop, restart and close requests into serial work on one core process and its
 * transport. Each request gets the next revision, is queued and becomes the latest intent; a
 * single worker reconciles towards that intent and answers the commands its outcome settles. New
 * requests do not cancel the worker but fire a wake promise, on which a start in progress checks
 * whether it is still wanted. A lost connection is cleaned up by a separate task that the worker
 * awaits, and a process whose end was not confirmed is kept aside and stopped before the next pass
 * does anything else.
 */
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

// Two 32-bit words from the system's random source are 8 bytes, which makes an id of 16
// hexadecimal digits. startSession() compares it with the id the lease reports.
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

// Copies plain values only, so a failure that is kept or passed on does not hold the lease and its
// process alive.
DesktopCoreFailure &DesktopCoreFailure::about(const DesktopCoreSession &session)
{
    m_session = session.id;
    m_owner = session.owner();
    m_pid = session.pid();
    m_generation = session.generation;
    refreshText();
    return *this;
}

// Used where no session exists yet; the generation stays unset and appears as "null" in the text.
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

// Must run after every change to a field, since the text is stored ready-made. The single arg()
// call fills all places in one pass, so a "%1" inside a cause's text is not taken for a
// placeholder.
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
    // Connection, transport failure, end of the event stream, timeout and process exit all settle
    // the same promise, and the first of them decides the wait. The callbacks hold a copy of the
    // promise instead of this.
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
    // A process that ends before connecting fails the wait at once.
    void watchExit(const Promise<CoreProcessExit> &exited)
    {
        // The lambda takes parameters instead of captures because its closure is destroyed at the
        // end of this statement, while the coroutine is still suspended; parameters live in the
        // coroutine's frame. A lease that never reports an exit leaves the decision to the other
        // sources.
        [](Promise<CoreProcessExit> ended, Promise<TransportConnected> result) -> QCoro::Task<> {
            co_await ended.settled();
            const CoreProcessExit exit = ended.get();
            result.failWith(TransportException(QStringLiteral("Core process ended before connecting: ") + exit.text()));
        }(exited, m_result);
    }
    // Runs again from the destructor, which covers the paths of startSession() that return without
    // calling it.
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
    // Starts out completed: the worker awaits this promise before each pass, and
    // handleUnexpectedDisconnect() takes an incomplete one to mean that a clean-up is still
    // running.
    m_disconnectCleanup.complete();
    m_transportSubscription = m_binding->events().listen([this](const DesktopTransportEvent &event) { handleTransportEvent(event); });
}

DesktopCoreLifecycle::~DesktopCoreLifecycle() = default;

std::shared_ptr<DesktopCoreLifecycle> DesktopCoreLifecycle::create(std::shared_ptr<HelperLauncherResolver> resolver, TransportFactory transportFactory,
                                                                   DesktopCoreTimeouts timeouts, SessionIdFactory sessionIdFactory)
{
    // The object must be owned by a shared_ptr, because ensureWorker() and
    // handleUnexpectedDisconnect() call shared_from_this().
    return std::shared_ptr<DesktopCoreLifecycle>(
        new DesktopCoreLifecycle(std::move(resolver), std::move(transportFactory), timeouts, std::move(sessionIdFactory)));
}

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::start() { return submit(Target::running); }
QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::stop() { return submit(Target::stopped); }
QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::restart() { return submit(Target::restarted); }

QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::close()
{
    // Submitted once and kept. A second submit would be refused with lifecycle_closed, so later
    // calls await the stored answer.
    if (!m_closeResult)
        m_closeResult = promiseOf(submit(Target::closed));
    const auto answer = *m_closeResult;
    co_return co_await answer;
}

// Queues the command, makes it the latest intent and waits for the worker's answer. Since the
// check for a closed lifecycle throws inside the coroutine, a refused caller gets the failure when
// it awaits the task.
QCoro::Task<CoreLifecycleResult> DesktopCoreLifecycle::submit(Target target)
{
    if (m_closed)
        throwError(DesktopCoreFailure(QStringLiteral("lifecycle_closed"), DesktopCorePhase::closed, m_revision));
    // Set at submission, not when the close is carried out, so no request can be queued behind a
    // close.
    if (target == Target::closed)
        m_closed = true;
    const Intent intent{++m_revision, target};
    const PendingCommand command{intent, Promise<CoreLifecycleResult>()};
    m_pending.push_back(command);
    m_latest = intent;
    // The new promise is in place before the old one fires. A waiter that resumes and reads m_wake
    // again thus gets one that has not fired, instead of spinning on a completed one.
    const Promise<> fired = std::exchange(m_wake, Promise<>());
    fired.complete();
    ensureWorker();
    co_return co_await command.completion;
}

void DesktopCoreLifecycle::ensureWorker()
{
    if (m_workerRunning)
        return;
    // Set before the coroutine is called, because it runs up to its first suspension within this
    // call and could reach submit() again.
    m_workerRunning = true;
    // The shared pointer is a parameter, so it lives in the coroutine's frame and keeps the
    // lifecycle alive until the queue is empty.
    [](std::shared_ptr<DesktopCoreLifecycle> self) -> QCoro::Task<> {
        auto working = self->runWorker();
        co_await std::move(working);
    }(shared_from_this());
}

QCoro::Task<> DesktopCoreLifecycle::runWorker()
{
    while (!m_pending.empty()) {
        // The clean-up after a lost core goes first.
        const Promise<> cleanup = m_disconnectCleanup;
        co_await cleanup;
        // Read only after the clean-up, so requests that arrived during it already count.
        const Intent intent = m_latest;
        std::optional<Achievement> achievement;
        std::exception_ptr error;
        try {
            auto reconciling = reconcile(intent);
            achievement = co_await std::move(reconciling);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            // The target may have changed while reconcile() was suspended, so the result is
            // measured against the newest one. If start 4 is under way when start 5 arrives, one
            // fresh core answers both; if 5 is a stop, nothing is answered and the loop runs
            // again.
            const Intent latest = m_latest;
            if (satisfies(*achievement, latest.target))
                completeCommands(latest);
            continue;
        }
        // A failure that already names its code and phase is kept; any other exception is wrapped
        // as lifecycle_error with the current phase.
        const DesktopCoreFailure failure =
            lifecycleFailureIn(error).value_or(DesktopCoreFailure(QStringLiteral("lifecycle_error"), m_state.phase(), intent.revision).because(error));
        // The failed state is published only when no newer request is waiting. Otherwise just the
        // commands up to this revision fail and the next pass serves the newer one. With a close
        // waiting they are left queued, to be answered when it completes.
        if (m_latest.revision == intent.revision) {
            publish(DesktopCoreState::failed());
            failCommands(intent.revision, failure);
        } else if (m_latest.target != Target::closed) {
            failCommands(intent.revision, failure);
        }
        // Otherwise a close waits: the next pass closes.
    }
    // Nothing suspends between the loop's last test and this line. A request is therefore either
    // seen by the test or finds the flag cleared and starts a new worker.
    m_workerRunning = false;
}

// The pointer must not be null, because rethrowing a null exception_ptr is undefined. The failure
// is returned as a copy.
std::optional<DesktopCoreFailure> DesktopCoreLifecycle::lifecycleFailureIn(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DesktopCoreFailure &failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

// Turns an exception into a value, since callers treat an error and an unconfirmed exit
// differently depending on whether the lifecycle is closing.
QCoro::Task<DesktopCoreLifecycle::StopAttempt> DesktopCoreLifecycle::attemptStop(std::shared_ptr<CoreProcessLease> lease, qint64 limitMs)
{
    StopAttempt attempt;
    try {
        auto stopping = lease->stop(limitMs);
        attempt.result = co_await std::move(stopping);
    } catch (...) {
        attempt.error = std::current_exception();
    }
    co_return attempt;
}

void DesktopCoreLifecycle::requireCurrentConnection(const TransportConnected &connection) const
{
    // The generation is compared too: if the start saw generation 7 and the transport is now at 8,
    // the connection it waited for has gone even though another one exists.
    const auto current = m_binding->transport()->connection();
    if (!current || current->generation != connection.generation)
        throw TransportException(QStringLiteral("Core connection ended before the start completed"));
}

// A core that was already running satisfies a start but not a restart, which needs one launched by
// this pass.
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

// Answers the commands up to the given revision and leaves newer ones queued. With start 3, stop 4
// and restart 5 pending and 5 reached, 5 is applied, 4 superseded and 3 coalesced, because a start
// and a restart both end with a running core.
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
    // Completed only after the loop, because a resumed caller may submit again and change
    // m_pending while it is being walked.
    for (const auto &[completion, outcome] : answers)
        completion.complete(CoreLifecycleResult{outcome});
}

void DesktopCoreLifecycle::failCommands(qint64 upToRevision, const DesktopCoreFailure &failure)
{
    // Collected first and failed afterwards, for the same reason as in completeCommands(): a
    // resumed caller may add to m_pending.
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

// Looks at the newest request, not the one being worked on, which is how a start in progress
// learns that a stop or close has arrived.
bool DesktopCoreLifecycle::wantsRunning() const { return m_latest.target == Target::running || m_latest.target == Target::restarted; }

void DesktopCoreLifecycle::publish(DesktopCoreState state)
{
    // Stored before it is announced, so a listener that asks for the current state gets the one it
    // was told about.
    m_state = std::move(state);
    m_states.add(m_state);
}

QCoro::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::reconcile(Intent intent)
{
    // Comes first so that no new core is launched beside one that may still be alive. Unless the
    // target is a close, failing to confirm its end throws and ends this pass.
    if (m_obsoleteLease) {
        auto stopping = stopUnconfirmedLease(m_obsoleteLease, intent.target == Target::closed);
        co_await std::move(stopping);
    }
    switch (intent.target) {
    case Target::closed: {
        if (m_session) {
            auto stopping = stopSession(m_session, intent.revision, true);
            co_await std::move(stopping);
        }
        // Cancelled before the binding closes, so events from the closing no longer reach
        // handleTransportEvent().
        m_transportSubscription.cancel();
        auto closing = m_binding->close();
        co_await std::move(closing);
        // Published before the stream is closed; listeners could not receive the state afterwards.
        publish(DesktopCoreState::closed());
        m_states.close();
        m_failures.close();
        co_return Achievement::closed;
    }
    case Target::stopped: {
        if (m_session) {
            auto stopping = stopSession(m_session, intent.revision, false);
            co_await std::move(stopping);
        }
        // A newer request may have arrived during the stop. Idle is announced only if a stop is
        // still wanted, so a waiting start does not cause a brief idle state.
        if (m_latest.target == Target::stopped)
            publish(DesktopCoreState::idle());
        co_return Achievement::idle;
    }
    case Target::restarted: {
        if (m_session) {
            // Passes m_closed because a close may have been accepted while the obsolete lease
            // above was being stopped; the stop then tolerates errors as a close does.
            auto stopping = stopSession(m_session, intent.revision, m_closed);
            co_await std::move(stopping);
        }
        if (!wantsRunning())
            co_return abandonedStart();
        auto starting = startForIntent(intent);
        co_return co_await std::move(starting);
    }
    case Target::running: {
        if (m_session && m_state.isRunning())
            co_return Achievement::runningExisting;
        // A session without the running state is left over from a stop that failed. Its process
        // may still be alive, so it is stopped before another is launched.
        if (m_session) {
            auto stopping = stopSession(m_session, intent.revision, m_closed);
            co_await std::move(stopping);
            if (!wantsRunning())
                co_return abandonedStart();
        }
        auto starting = startForIntent(intent);
        co_return co_await std::move(starting);
    }
    }
    co_return Achievement::idle;
}

QCoro::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::startForIntent(Intent intent)
{
    auto starting = startSession(intent.revision);
    const bool running = co_await std::move(starting);
    co_return running ? Achievement::runningFresh : abandonedStart();
}

// Returning idle lets the worker answer a stop without another pass. If stop 2 arrives during
// start 1, then 2 is applied and 1 superseded. For a close no idle state is published and the
// worker goes round again.
DesktopCoreLifecycle::Achievement DesktopCoreLifecycle::abandonedStart()
{
    if (m_latest.target == Target::stopped)
        publish(DesktopCoreState::idle());
    return Achievement::idle;
}

// Returns true with a published session and false when the start is no longer wanted; errors leave
// as a DesktopCoreFailure. The wish is checked again after the waits, since a stop or close can
// arrive during each of them.
QCoro::Task<bool> DesktopCoreLifecycle::startSession(qint64 revision)
{
    const QString id = m_sessionIdFactory();
    publish(DesktopCoreState::starting());
    std::shared_ptr<CoreProcessLease> lease;
    std::unique_ptr<ConnectionWaiter> waiter;
    // Set before each release inside the try block, so that when the release itself throws, the
    // code after the catch does not stop the same lease twice.
    bool released = false;
    std::exception_ptr error;
    try {
        auto readying = ensureTransportReady();
        const bool ready = co_await std::move(readying);
        if (!ready)
            co_return false;
        auto resolving = m_resolver->resolve();
        const std::shared_ptr<CoreProcessLauncher> launcher = co_await std::move(resolving);
        if (!wantsRunning())
            co_return false;
        waiter = std::make_unique<ConnectionWaiter>(*m_binding, m_timeouts.connectionMs);
        auto launching = launcher->start(m_binding->socketPath(), id);
        lease = co_await std::move(launching);
        if (lease->sessionId() != id) {
            released = true;
            auto releasing = releaseStartLease(lease, revision);
            co_await std::move(releasing);
            throwError(DesktopCoreFailure(QStringLiteral("session_mismatch"), DesktopCorePhase::starting, revision).about(*lease));
        }
        waiter->watchExit(lease->exited());
        if (wantsRunning()) {
            auto waiting = waitForConnectionWhileWanted(*waiter);
            const auto connection = co_await std::move(waiting);
            if (connection && wantsRunning()) {
                // The core may have connected and gone again before this
                // resumed: only a connection that is still there makes a session.
                requireCurrentConnection(*connection);
                auto session = std::make_shared<const DesktopCoreSession>(DesktopCoreSession{id, lease, connection->generation});
                // The session and its disconnect watch are in place before the running state is
                // published, because listeners and handleTransportEvent() rely on both from that
                // moment.
                m_session = session;
                m_sessionDisconnect = std::make_shared<SessionDisconnect>(SessionDisconnect{session, Promise<>()});
                publish(DesktopCoreState::running(session));
                waiter->stop();
                co_return true;
            }
        }
        released = true;
        auto releasing = releaseStartLease(lease, revision);
        co_await std::move(releasing);
        waiter->stop();
        co_return false;
    } catch (...) {
        // Only stored here, because co_await is not allowed inside a catch block and the clean-up
        // below has to wait for the process.
        error = std::current_exception();
    }
    if (waiter)
        waiter->stop();
    if (lease && !released) {
        // If this release fails, its own failure leaves the function in place of the stored error,
        // and the lease is kept for the next pass.
        auto releasing = releaseStartLease(lease, revision);
        co_await std::move(releasing);
    }
    // Keeps specific codes such as session_mismatch; everything else, a connection timeout for
    // instance, becomes start_failed with the original error as its cause.
    if (lifecycleFailureIn(error))
        std::rethrow_exception(error);
    throwError(DesktopCoreFailure(QStringLiteral("start_failed"), DesktopCorePhase::starting, revision).because(error));
}

QCoro::Task<bool> DesktopCoreLifecycle::ensureTransportReady()
{
    DesktopTransportState state = m_binding->state();
    // A connection without a session belongs to no core this lifecycle is running, so its
    // transport is replaced, just like a failed or closed one.
    if (state == DesktopTransportState::failed || state == DesktopTransportState::closed || (state == DesktopTransportState::connected && !m_session)) {
        auto replacing = m_binding->replace(m_transportFactory());
        co_await std::move(replacing);
    }
    state = m_binding->state();
    if (state == DesktopTransportState::ready || state == DesktopTransportState::connected)
        co_return true;
    // Held as a promise so that the loop can race the same opening again after each wake. The time
    // limit covers the whole opening, not a single round.
    const Promise<> opening = promiseOf(withTimeout(m_binding->open(), m_timeouts.transportOpenMs, QStringLiteral("Core transport open timed out")));
    for (;;) {
        const Promise<> wake = m_wake;
        auto racing = desktop::firstOf(opening, wake);
        co_await std::move(racing);
        if (opening.isCompleted()) {
            // Rethrows the error if the opening failed or timed out.
            opening.get();
            co_return true;
        }
        // The opening goes on by itself when the start is no longer wanted.
        if (!wantsRunning())
            co_return false;
    }
}

// Gives nothing once the start is no longer wanted and throws if the wait failed. No suspension
// lies between the wantsRunning() check and reading m_wake, so a request cannot slip through
// unnoticed. A connection found after the race is returned unchecked, and startSession() asks
// wantsRunning() again.
QCoro::Task<std::optional<TransportConnected>> DesktopCoreLifecycle::waitForConnectionWhileWanted(ConnectionWaiter &waiter)
{
    const Promise<TransportConnected> connection = waiter.result();
    for (;;) {
        if (!wantsRunning())
            co_return std::nullopt;
        if (connection.isCompleted())
            co_return connection.get();
        const Promise<> wake = m_wake;
        auto racing = desktop::firstOf(connection, wake);
        co_await std::move(racing);
        if (connection.isCompleted())
            co_return connection.get();
    }
}

// Stops a process that never became a session. If the stop throws or the exit is not confirmed,
// the lease is parked in m_obsoleteLease before the failure is thrown, so the next reconcile()
// tries again first.
QCoro::Task<> DesktopCoreLifecycle::releaseStartLease(std::shared_ptr<CoreProcessLease> lease, qint64 revision)
{
    auto stopping = attemptStop(lease, m_timeouts.processStopMs);
    const StopAttempt attempt = co_await std::move(stopping);
    if (attempt.error) {
        m_obsoleteLease = lease;
        throwError(DesktopCoreFailure(QStringLiteral("process_cleanup_failed"), DesktopCorePhase::stopping, revision).about(*lease).because(attempt.error));
    }
    if (!attempt.result.confirmed) {
        m_obsoleteLease = lease;
        throwError(DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, revision).about(*lease));
    }
    if (m_obsoleteLease == lease)
        m_obsoleteLease.reset();
}

QCoro::Task<> DesktopCoreLifecycle::stopSession(std::shared_ptr<const DesktopCoreSession> session, qint64 revision, bool closing)
{
    // Must precede the stop: outside the running state handleTransportEvent() does not take the
    // coming disconnect for an unexpected loss.
    publish(DesktopCoreState::stopping());
    // Held by this coroutine, so the result stays readable even if the member is reset meanwhile.
    // A watch made here is unknown to handleTransportEvent() and never completes, which leads to
    // the transport being replaced below.
    const std::shared_ptr<SessionDisconnect> watch = (m_sessionDisconnect && m_sessionDisconnect->session == session)
                                                         ? m_sessionDisconnect
                                                         : std::make_shared<SessionDisconnect>(SessionDisconnect{session, Promise<>()});
    auto stopping = attemptStop(session->lease, m_timeouts.processStopMs);
    const StopAttempt attempt = co_await std::move(stopping);
    if (attempt.error) {
        if (lifecycleFailureIn(attempt.error))
            std::rethrow_exception(attempt.error);
        // When not closing, the session stays in m_session, so a later request stops the same
        // process again. A close gives up on it and carries on.
        if (!closing)
            throwError(DesktopCoreFailure(QStringLiteral("stop_failed"), DesktopCorePhase::stopping, revision).about(*session).because(attempt.error));
        clearSession(session);
        co_return;
    }
    if (!attempt.result.confirmed) {
        if (!closing)
            throwError(DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, revision).about(*session));
        clearSession(session);
        co_return;
    }
    // The process can be seen to end before its disconnect event is delivered, so the event gets
    // one more turn of the event loop.
    if (!watch->isCompleted()) {
        auto turn = desktop::firstOf(watch->signal, desktop::nextTurn());
        co_await std::move(turn);
    }
    clearSession(session);
    // No connection of the old core may survive into the next session.
    if (!watch->isCompleted() && !m_closed) {
        auto replacing = m_binding->replace(m_transportFactory());
        co_await std::move(replacing);
    }
}

// On failure the lease stays in m_obsoleteLease for another try, except when closing, where it is
// dropped whatever the outcome so that the close can finish.
QCoro::Task<> DesktopCoreLifecycle::stopUnconfirmedLease(std::shared_ptr<CoreProcessLease> lease, bool closing)
{
    auto stopping = attemptStop(lease, m_timeouts.processStopMs);
    const StopAttempt attempt = co_await std::move(stopping);
    if (attempt.error && !closing)
        std::rethrow_exception(attempt.error);
    if (!attempt.error && !attempt.result.confirmed && !closing)
        throwError(DesktopCoreFailure(QStringLiteral("process_exit_unconfirmed"), DesktopCorePhase::stopping, m_latest.revision).about(*lease));
    if (m_obsoleteLease == lease)
        m_obsoleteLease.reset();
}

// Compares identities, so a caller that resumes late cannot clear a session that has since taken
// the place of its own.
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
    // Recorded before the state is checked, because stopSession() needs to learn of the disconnect
    // while the state is stopping.
    if (disconnected && m_sessionDisconnect)
        m_sessionDisconnect->record(disconnected->generation);
    if (!m_state.isRunning() || !m_session)
        return;
    // A late disconnect from an earlier connection has another generation and is ignored. A
    // transport failure carries no such check and ends whichever session is running.
    if (disconnected && disconnected->generation == m_session->generation)
        handleUnexpectedDisconnect(m_session, QStringLiteral("unexpected_disconnect"), nullptr, {});
    else if (const auto *failed = std::get_if<TransportFailed>(&event))
        handleUnexpectedDisconnect(m_session, QStringLiteral("transport_failed"), failed->error, failed->stackTrace);
}

void DesktopCoreLifecycle::handleUnexpectedDisconnect(std::shared_ptr<const DesktopCoreSession> session, const QString &code,
                                                      std::exception_ptr cause, QString stackTrace)
{
    if (!m_disconnectCleanup.isCompleted() || session != m_session)
        return;
    // Dropped before anything is published, so listeners find no session and a further event for
    // the same loss is ignored.
    m_session.reset();
    m_sessionDisconnect.reset();
    DesktopCoreFailure failure(code, DesktopCorePhase::running, m_revision);
    failure.about(*session);
    if (cause)
        failure.because(cause, std::move(stackTrace));
    publish(DesktopCoreState::failed());
    m_failures.add(failure);

    // The process may still be alive although its connection is gone, so it is stopped as well.
    // The worker awaits this promise before its next pass.
    m_disconnectCleanup = promiseOf(stopLostCore(shared_from_this(), session->lease));
}

// Takes the lifecycle as a shared pointer to keep it alive during the stop. A failed or
// unconfirmed stop does not throw here; the lease is parked and the next reconcile() tries again.
QCoro::Task<> DesktopCoreLifecycle::stopLostCore(std::shared_ptr<DesktopCoreLifecycle> self, std::shared_ptr<CoreProcessLease> lease)
{
    auto stopping = self->attemptStop(lease, self->m_timeouts.processStopMs);
    const StopAttempt attempt = co_await std::move(stopping);
    if (attempt.error || !attempt.result.confirmed)
        self->m_obsoleteLease = lease;
}
