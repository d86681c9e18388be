/*
 * Declares what callers see of the desktop core (phase, session, failure, time limits, command
 * results) and the class that drives it. Each command is held as a numbered intent paired with a
 * promise, and the caller's task ends with a CoreLifecycleResult or an error. A session ties a
 * process lease to one numbered connection of the transport, and that number decides whether a
 * later disconnect concerns it. State and failures go out on separate streams, while the binding
 * stays the fixed access point to a transport that can be exchanged beneath it.
 */
#pragma once
// Owns the proxy core process and the control-socket transport it connects
// to. Commands become numbered intents; one serial worker brings process,
// transport and connection to the newest intent only, so bursts of commands
// coalesce. Unexpected loss of a running core is reported on `failures`.

#include "core/desktop/core_launcher.h"
#include "core/desktop/desktop_transport.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "native_bridge/event_stream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

enum class DesktopCorePhase { idle, starting, running, stopping, failed, closed };
QString wireName(DesktopCorePhase phase);

// One started and connected core.
struct DesktopCoreSession {
    QString id;
    // Shared rather than owned alone: the stop coroutines take their own copy of the pointer, so a
    // lease can outlive the session that named it.
    std::shared_ptr<CoreProcessLease> lease;
    // The transport's number of the core's connection (not the process id).
    int generation = 0;
    // Gives 0 when there is no lease, so 0 has to be read as "no known process" and not be used as
    // a process id.
    qint64 pid() const { return lease ? lease->pid() : 0; }
    // Without a lease this falls back to direct, so the answer alone does not prove that a process
    // was started that way.
    CoreProcessOwner owner() const { return lease ? lease->owner() : CoreProcessOwner::direct; }
};

// The constructor is private and running() is the one factory that takes a session, so the pairing
// of phase and session cannot be broken from outside. For the other phases session() is a null
// pointer.
class DesktopCoreState {
public:
    static DesktopCoreState idle() { return DesktopCoreState(DesktopCorePhase::idle); }
    static DesktopCoreState starting() { return DesktopCoreState(DesktopCorePhase::starting); }
    // The pointer is stored unchecked. Pass a real session, since readers of a running state may
    // dereference it.
    static DesktopCoreState running(std::shared_ptr<const DesktopCoreSession> session)
    {
        DesktopCoreState state(DesktopCorePhase::running);
        state.m_session = std::move(session);
        return state;
    }
    static DesktopCoreState stopping() { return DesktopCoreState(DesktopCorePhase::stopping); }
    static DesktopCoreState failed() { return DesktopCoreState(DesktopCorePhase::failed); }
    static DesktopCoreState closed() { return DesktopCoreState(DesktopCorePhase::closed); }

    DesktopCorePhase phase() const { return m_phase; }
    bool isRunning() const { return m_phase == DesktopCorePhase::running; }
    // Only a running state carries its session.
    const std::shared_ptr<const DesktopCoreSession> &session() const { return m_session; }

private:
    explicit DesktopCoreState(DesktopCorePhase phase) : m_phase(phase) {}
    DesktopCorePhase m_phase;
    std::shared_ptr<const DesktopCoreSession> m_session;
};

// Built in steps: the constructor takes code, phase and revision, then about() and because() add
// what is known and return the object itself, so the calls can be chained.
class DesktopCoreFailure : public AppException {
public:
    DesktopCoreFailure(QString code, DesktopCorePhase phase, qint64 revision);

    // Fills session, owner and pid (and generation) from a session or a lease.
    DesktopCoreFailure &about(const DesktopCoreSession &session);
    // A lease knows nothing of connections, so a failure described from a lease alone has no
    // generation to report.
    DesktopCoreFailure &about(const CoreProcessLease &lease);
    // Takes an exception_ptr, so an exception of any type can be carried along without being cut
    // down to a base class.
    DesktopCoreFailure &because(std::exception_ptr cause, QString stackTrace = {});

    QString kindName() const override { return QStringLiteral("DesktopCoreFailure"); }
    const QString &code() const { return m_code; }
    DesktopCorePhase phase() const { return m_phase; }
    qint64 revision() const { return m_revision; }
    // The details are optional so that "not known" stays distinct from real values such as
    // CoreProcessOwner::direct, which is also the fallback of DesktopCoreSession::owner().
    const std::optional<QString> &session() const { return m_session; }
    const std::optional<CoreProcessOwner> &owner() const { return m_owner; }
    const std::optional<qint64> &pid() const { return m_pid; }
    const std::optional<int> &generation() const { return m_generation; }
    const std::exception_ptr &cause() const { return m_cause; }
    const QString &stackTrace() const { return m_stackTrace; }
    // Text form of the cause, or none.
    std::optional<QString> causeText() const;

private:
    void refreshText();

    QString m_code;
    DesktopCorePhase m_phase;
    qint64 m_revision;
    std::optional<QString> m_session;
    std::optional<CoreProcessOwner> m_owner;
    std::optional<qint64> m_pid;
    std::optional<int> m_generation;
    std::exception_ptr m_cause;
    QString m_stackTrace;
};

// Every wait of the lifecycle is bounded by one of these.
struct DesktopCoreTimeouts {
    // Milliseconds, like the other two limits: 10'000 is ten seconds. The digit separators have no
    // effect on the value.
    qint64 transportOpenMs = 10'000;
    qint64 connectionMs = 10'000;
    qint64 processStopMs = 10'000;
};

enum class CoreLifecycleOutcome { applied, coalesced, superseded };
QString wireName(CoreLifecycleOutcome outcome);

struct CoreLifecycleResult {
    CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;
    bool operator==(const CoreLifecycleResult &) const = default;
};

// 16 lower-case hexadecimal digits from 8 cryptographically random bytes.
QString createCoreSessionId();

// Must be owned by a shared_ptr, because shared_from_this() throws otherwise. The private
// constructor leads callers to create(), which returns such a pointer.
class DesktopCoreLifecycle : public std::enable_shared_from_this<DesktopCoreLifecycle> {
public:
    using TransportFactory = std::function<std::shared_ptr<IPCCoreTransport>()>;
    using SessionIdFactory = std::function<QString()>;

    // Takes a factory instead of a finished transport, because a transport that has been closed
    // cannot be opened again and a replacement must be a new object.
    static std::shared_ptr<DesktopCoreLifecycle> create(std::shared_ptr<HelperLauncherResolver> resolver, TransportFactory transportFactory,
                                                        DesktopCoreTimeouts timeouts = {}, SessionIdFactory sessionIdFactory = createCoreSessionId);
    ~DesktopCoreLifecycle();

    QCoro::Task<CoreLifecycleResult> start();
    QCoro::Task<CoreLifecycleResult> stop();
    QCoro::Task<CoreLifecycleResult> restart();
    // The first call closes for good; later calls share its answer.
    QCoro::Task<CoreLifecycleResult> close();

    const DesktopCoreState &state() const { return m_state; }
    const EventStream<DesktopCoreState> &states() const { return m_states; }
    const EventStream<DesktopCoreFailure> &failures() const { return m_failures; }
    // Holders can keep this pointer and their subscriptions while the transport behind it is
    // replaced, because the binding forwards the events and frames of whichever transport is
    // current.
    const std::shared_ptr<DesktopCoreTransportBinding> &binding() const { return m_binding; }
    const DesktopCoreTimeouts &timeouts() const { return m_timeouts; }

private:
    enum class Target { running, restarted, stopped, closed };
    // Keeps an already running core apart from a freshly started one, a difference that matters
    // for the restarted target but not for plain running.
    enum class Achievement { runningExisting, runningFresh, idle, closed };
    struct Intent {
        qint64 revision = 0;
        Target target = Target::stopped;
    };
    struct PendingCommand {
        Intent intent;
        Promise<CoreLifecycleResult> completion;
    };
    struct SessionDisconnect {
        std::shared_ptr<const DesktopCoreSession> session;
        Promise<> signal;
        // Ignores disconnects of other connections: with a session of generation 3, a late
        // disconnect of 2 changes nothing and a disconnect of 3 completes the signal. It
        // dereferences session, which therefore must be set. It can be const because completing a
        // Promise acts on state shared by its copies.
        void record(int generation) const
        {
            if (generation == session->generation)
                signal.complete();
        }
        bool isCompleted() const { return signal.isCompleted(); }
    };
    class ConnectionWaiter;

    DesktopCoreLifecycle(std::shared_ptr<HelperLauncherResolver> resolver, TransportFactory transportFactory, DesktopCoreTimeouts timeouts,
                         SessionIdFactory sessionIdFactory);

    QCoro::Task<CoreLifecycleResult> submit(Target target);
    void ensureWorker();
    QCoro::Task<> runWorker();
    void completeCommands(const Intent &intent);
    void failCommands(qint64 upToRevision, const DesktopCoreFailure &failure);
    QCoro::Task<Achievement> reconcile(Intent intent);
    QCoro::Task<Achievement> startForIntent(Intent intent);
    Achievement abandonedStart();
    QCoro::Task<bool> startSession(qint64 revision);
    QCoro::Task<bool> ensureTransportReady();
    QCoro::Task<std::optional<TransportConnected>> waitForConnectionWhileWanted(ConnectionWaiter &waiter);
    QCoro::Task<> releaseStartLease(std::shared_ptr<CoreProcessLease> lease, qint64 revision);
    QCoro::Task<> stopSession(std::shared_ptr<const DesktopCoreSession> session, qint64 revision, bool closing);
    QCoro::Task<> stopUnconfirmedLease(std::shared_ptr<CoreProcessLease> lease, bool closing);
    // Static with self passed by value: the coroutine frame then holds the lifecycle until the
    // stop has ended, even if its other owners let go meanwhile.
    static QCoro::Task<> stopLostCore(std::shared_ptr<DesktopCoreLifecycle> self, std::shared_ptr<CoreProcessLease> lease);
    // Stops a lease; never fails: an error of the stop is handed back.
    struct StopAttempt {
        // Look at error first. When it is set, this is only the default value and says nothing
        // about the process.
        CoreProcessStopResult result;
        std::exception_ptr error;
    };
    static QCoro::Task<StopAttempt> attemptStop(std::shared_ptr<CoreProcessLease> lease, qint64 limitMs);
    // Throws unless connection is still the transport's current one.
    void requireCurrentConnection(const TransportConnected &connection) const;
    void clearSession(const std::shared_ptr<const DesktopCoreSession> &session);
    void handleTransportEvent(const DesktopTransportEvent &event);
    void handleUnexpectedDisconnect(std::shared_ptr<const DesktopCoreSession> session, const QString &code, std::exception_ptr cause,
                                    QString stackTrace);
    void publish(DesktopCoreState state);
    bool wantsRunning() const;
    // The lifecycle failure error already is, or none.
    static std::optional<DesktopCoreFailure> lifecycleFailureIn(std::exception_ptr error);

    static bool satisfies(Achievement achievement, Target target);
    static bool targetsCoalesce(Target a, Target b);

    TransportFactory m_transportFactory;
    std::shared_ptr<HelperLauncherResolver> m_resolver;
    DesktopCoreTimeouts m_timeouts;
    SessionIdFactory m_sessionIdFactory;
    std::shared_ptr<DesktopCoreTransportBinding> m_binding;
    EventStream<DesktopCoreState> m_states;
    EventStream<DesktopCoreFailure> m_failures;
    std::deque<PendingCommand> m_pending;
    // Declared after the binding and both streams. Members are destroyed in reverse order, so the
    // subscription ends before the objects its handler may use are gone.
    Subscription m_transportSubscription;
    DesktopCoreState m_state = DesktopCoreState::idle();
    std::shared_ptr<const DesktopCoreSession> m_session;
    std::shared_ptr<SessionDisconnect> m_sessionDisconnect;
    bool m_workerRunning = false;
    // The stop of a core lost while running; completed when none runs.
    Promise<> m_disconnectCleanup;
    std::shared_ptr<CoreProcessLease> m_obsoleteLease;
    std::optional<Promise<CoreLifecycleResult>> m_closeResult;
    qint64 m_revision = 0;
    // Starts as revision 0 with target stopped, so before the first command there is no wish for a
    // running core.
    Intent m_latest;
    Promise<> m_wake;
    bool m_closed = false;
};
