#pragma once
// Carries method calls to the proxy core and its answers back over the
// transport binding: numbers requests, matches responses by id, bounds every
// call in time, fails outstanding calls when the connection is lost and hands
// the core's callbacks to the core event bus. Large messages are read on a
// worker thread; messages and connection events are still handled in the
// order they arrived.

#include "core/core_event_manager.h"
#include "core/core_message_codec.h"
#include "core/core_method.h"
#include "core/desktop/desktop_transport.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>

class CoreRpcClient : public std::enable_shared_from_this<CoreRpcClient> {
public:
    static constexpr qint64 kDefaultTimeoutMs = 180'000;
    static constexpr qint64 kResponseGraceMs = 30'000;
    static constexpr qint64 kConnectWaitMs = 10'000;
    // Messages from this size on are read on a worker thread.
    static constexpr qsizetype kWorkerDecodeBytes = 64 * 1024;

    static std::shared_ptr<CoreRpcClient> create(std::shared_ptr<DesktopCoreTransportBinding> binding,
                                                 CoreEventManager *bus = &coreEventManager());
    ~CoreRpcClient();

    // The call's result (null when the core answered null or the call ran out
    // of time). Fails with CoreMethodException for transport failures and for
    // the core's error answers.
    QCoro::Task<Json> invoke(CoreMethod method, Json arguments = nullptr, std::optional<qint64> timeoutMs = std::nullopt);
    // The first call closes; later calls share it.
    QCoro::Task<> close();
    bool isClosed() const { return m_closed; }
    qint64 lastIdForTesting() const { return m_nextId; }

    // The hard limit of a call with limit t: the shorter of 3 t and t + grace.
    static qint64 hardLimitMs(qint64 t);

private:
    CoreRpcClient(std::shared_ptr<DesktopCoreTransportBinding> binding, CoreEventManager *bus);
    // A frame being read, or a connection event waiting behind one.
    struct Received {
        std::optional<DesktopTransportEvent> event;
        std::optional<DecodedCoreMessage> message;
        QString error;
        bool ready = false;
    };

    void subscribe();
    QCoro::Task<> run(CoreMethod method, Json arguments, qint64 t, QString id, Promise<Json> slot, Promise<Json> answer);
    void receiveFrame(const QByteArray &bytes);
    void receiveEvent(const DesktopTransportEvent &event);
    static void decodeInto(Received &received, QByteArrayView bytes);
    void handleReceived();
    void handleOne(Received &received);
    void handleResponse(CoreMethodResponse &&response);
    void handleMethodCall(DecodedCoreCall &&call);
    void sendLogs(QVarLengthArray<Log, 1> &logs);
    void handleTransportEvent(const DesktopTransportEvent &event);
    void failPending(const CoreMethodException &error);
    void removeSlot(const QString &id);

    std::shared_ptr<DesktopCoreTransportBinding> m_binding;
    CoreEventManager *m_bus;
    std::map<QString, Promise<Json>> m_pendingCalls;
    Subscription m_frameSubscription;
    Subscription m_eventSubscription;
    std::deque<std::shared_ptr<Received>> m_received;
    // The log lines of the frame being handled, kept for their room.
    QVarLengthArray<Log, 1> m_logs;
    bool m_handlingReceived = false;
    qint64 m_nextId = 0;
    bool m_closed = false;
    // Monotonic time of the last response frame (or of the client's making).
    qint64 m_idleSince = 0;
};
