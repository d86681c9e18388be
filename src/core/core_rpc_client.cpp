#include "core/core_rpc_client.h"

#include "core/desktop/race.h"
#include "foundation/clock.h"
#include "foundation/logging.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

qint64 now() { return Clock::instance().monotonicMs(); }

CoreMethodException closedError()
{
    return CoreMethodException(CoreErrorCode::transportDisconnected, QStringLiteral("Core RPC client is closed"));
}

// What became of a step that may time out.
enum class StepEnd { done, slotCompleted, timedOut };

// A call as the bytes that go to the core. A large call (a profile to check
// is megabytes of Base64) is held twice at most at any time: its arguments
// move into the message, and the message goes before its text is copied into
// the bytes.
QByteArray encodeCall(CoreMethodCall call)
{
    std::string text;
    {
        const Json message = std::move(call).toJson();
        text = message.dump();
    }
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The error a failed connection wait or send turns into.
std::exception_ptr callFailure(std::exception_ptr error, CoreMethod method)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException &) {
        return std::current_exception();
    } catch (const std::exception &e) {
        return std::make_exception_ptr(CoreMethodException(CoreErrorCode::transportError,
                                                           QStringLiteral("Unable to send ") + coreMethodName(method) +
                                                               QStringLiteral(" to Core"),
                                                           exceptionText(e).toStdString()));
    } catch (...) {
        return std::make_exception_ptr(CoreMethodException(CoreErrorCode::transportError,
                                                           QStringLiteral("Unable to send ") + coreMethodName(method) +
                                                               QStringLiteral(" to Core"),
                                                           "unknown error"));
    }
}

bool isTimeout(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return true;
    } catch (...) {
        return false;
    }
}


// How a step of a call ended once it, or the call's own answer, completed: the
// answer came first, the step ran out of time, or it ended (error set when it
// failed otherwise).
template <typename T>
StepEnd stepOutcome(const Promise<T> &step, const Promise<Json> &slot, std::exception_ptr &error)
{
    if (slot.isCompleted())
        return StepEnd::slotCompleted;
    if (!step.hasError())
        return StepEnd::done;
    try {
        step.get();
    } catch (...) {
        error = std::current_exception();
    }
    if (isTimeout(error)) {
        error = nullptr;
        return StepEnd::timedOut;
    }
    return StepEnd::done;
}

} // namespace

std::shared_ptr<CoreRpcClient> CoreRpcClient::create(std::shared_ptr<DesktopCoreTransportBinding> binding, CoreEventManager *bus)
{
    std::shared_ptr<CoreRpcClient> client(new CoreRpcClient(std::move(binding), bus));
    client->subscribe();
    return client;
}

CoreRpcClient::CoreRpcClient(std::shared_ptr<DesktopCoreTransportBinding> binding, CoreEventManager *bus)
    : m_binding(std::move(binding)), m_bus(bus), m_idleSince(now())
{
}

CoreRpcClient::~CoreRpcClient() = default;

void CoreRpcClient::subscribe()
{
    std::weak_ptr<CoreRpcClient> weak = weak_from_this();
    m_frameSubscription = m_binding->frames().listen(
        [weak](const QByteArray &bytes) {
            if (auto self = weak.lock())
                self->receiveFrame(bytes);
        },
        [](std::exception_ptr error) {
            commonPrint().log(QStringLiteral("Transport data stream error: ") + exceptionText(error), LogLevel::debug);
        });
    m_eventSubscription = m_binding->events().listen([weak](const DesktopTransportEvent &event) {
        if (auto self = weak.lock())
            self->receiveEvent(event);
    });
}

qint64 CoreRpcClient::hardLimitMs(qint64 t)
{
    const qint64 triple = 3 * t;
    const qint64 graced = t + kResponseGraceMs;
    return triple < graced ? triple : graced;
}

QCoro::Task<Json> CoreRpcClient::invoke(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs)
{
    Promise<Json> answer;
    if (m_closed) {
        answer.failWith(closedError());
    } else {
        const QString id = QString::number(++m_nextId);
        Promise<Json> slot;
        m_pendingCalls.emplace(id, slot);
        run(method, std::move(arguments), timeoutMs.value_or(kDefaultTimeoutMs), id, slot, answer);
    }
    // The answer has this one reader: its value is moved out, not copied.
    co_await answer.settled();
    co_return answer.take();
}

// Drives one call to its end and settles `answer`; never throws.
QCoro::Task<> CoreRpcClient::run(CoreMethod method, Json arguments, qint64 t, QString id, Promise<Json> slot, Promise<Json> answer)
{
    auto self = shared_from_this();
    const qint64 start = now();
    const auto elapsed = [start]() { return now() - start; };
    StepEnd end = StepEnd::done;
    std::exception_ptr error;

    // 1. The connection, for at most the shorter of 10 s and t.
    {
        auto waitTask = m_binding->waitUntilConnected(std::min(kConnectWaitMs, t));
        Promise<TransportConnected> connected = promiseOf(std::move(waitTask));
        co_await desktop::firstOf(connected, slot);
        end = stepOutcome(connected, slot, error);
    }

    // 2. The request, within the time left.
    if (end == StepEnd::done && !error) {
        const qint64 remaining = t - elapsed();
        if (remaining <= 0) {
            end = StepEnd::timedOut;
        } else {
            auto sendTask = withTimeout(m_binding->send(encodeCall(CoreMethodCall{id, method, std::move(arguments)})), remaining);
            Promise<> sent = promiseOf(std::move(sendTask));
            co_await desktop::firstOf(sent, slot);
            end = stepOutcome(sent, slot, error);
        }
    }

    // 3. The response: idle limit t since the last response of any call (or
    // the call's start), hard limit from hardLimitMs.
    if (end == StepEnd::done && !error) {
        const qint64 hard = hardLimitMs(t);
        while (true) {
            const qint64 idle = std::min(now() - m_idleSince, elapsed());
            const qint64 idleAllowance = t - idle;
            const qint64 hardAllowance = hard - elapsed();
            const qint64 allowance = idleAllowance < hardAllowance ? idleAllowance : hardAllowance;
            if (allowance <= 0) {
                end = StepEnd::timedOut;
                break;
            }
            desktop::Deadline deadline(allowance);
            co_await desktop::firstOf(slot, deadline.reached());
            deadline.cancel();
            if (slot.isCompleted()) {
                end = StepEnd::slotCompleted;
                break;
            }
        }
    }

    if (end == StepEnd::slotCompleted) {
        if (slot.hasError()) {
            try {
                slot.get();
            } catch (...) {
                error = std::current_exception();
            }
        } else {
            answer.complete(slot.take());
            co_return;
        }
    }
    if (end == StepEnd::timedOut) {
        commonPrint().log(QStringLiteral("Core method ") + coreMethodName(method) + QStringLiteral(" timed out after ") +
                              QString::number(elapsed()) + QStringLiteral("ms"),
                          LogLevel::warning);
        removeSlot(id);
        slot.complete(Json(nullptr));
        answer.complete(Json(nullptr));
        co_return;
    }
    removeSlot(id);
    answer.fail(callFailure(error, method));
}

void CoreRpcClient::removeSlot(const QString &id) { m_pendingCalls.erase(id); }

void CoreRpcClient::receiveFrame(const QByteArray &bytes)
{
    if (bytes.size() < kWorkerDecodeBytes && m_received.empty() && !m_handlingReceived) {
        // Nothing waits before it: read and handled at once. Log lines, the
        // bulk of what the core sends, go straight to the bus.
        if (readCoreLogCallback(bytes, m_logs)) {
            sendLogs(m_logs);
            m_logs.clear();
            return;
        }
        Received received;
        decodeInto(received, bytes);
        m_handlingReceived = true;
        handleOne(received);
        m_handlingReceived = false;
        // Whatever arrived while it was handled.
        handleReceived();
        return;
    }
    auto received = std::make_shared<Received>();
    m_received.push_back(received);
    if (bytes.size() < kWorkerDecodeBytes) {
        decodeInto(*received, bytes);
        received->ready = true;
        handleReceived();
        return;
    }
    // The worker holds the only other reference to the bytes and lets go of
    // them once they are read.
    std::weak_ptr<CoreRpcClient> weak = weak_from_this();
    auto held = std::make_shared<QByteArray>(bytes);
    QThreadPool::globalInstance()->start([received, held, weak]() {
        decodeInto(*received, *held);
        *held = QByteArray();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [received, weak]() {
                received->ready = true;
                if (auto self = weak.lock())
                    self->handleReceived();
            },
            Qt::QueuedConnection);
    });
}

void CoreRpcClient::receiveEvent(const DesktopTransportEvent &event)
{
    if (m_received.empty()) {
        handleTransportEvent(event);
        return;
    }
    // Behind a message still being read: a response that arrived before a
    // disconnect still answers its call.
    auto received = std::make_shared<Received>();
    received->event = event;
    received->ready = true;
    m_received.push_back(std::move(received));
}

void CoreRpcClient::decodeInto(Received &received, QByteArrayView bytes)
{
    try {
        received.message = decodeCoreMessage(bytes);
    } catch (const std::exception &e) {
        received.error = exceptionText(e);
    }
}

void CoreRpcClient::handleReceived()
{
    if (m_handlingReceived)
        return;
    m_handlingReceived = true;
    while (!m_received.empty() && m_received.front()->ready) {
        const std::shared_ptr<Received> received = std::move(m_received.front());
        m_received.pop_front();
        handleOne(*received);
    }
    m_handlingReceived = false;
}

void CoreRpcClient::handleOne(Received &received)
{
    if (received.event)
        handleTransportEvent(*received.event);
    else if (!received.message)
        commonPrint().log(QStringLiteral("Failed to parse transport data: ") + received.error, LogLevel::error);
    else if (auto *response = std::get_if<CoreMethodResponse>(&*received.message))
        handleResponse(std::move(*response));
    else
        handleMethodCall(std::move(std::get<DecodedCoreCall>(*received.message)));
}

void CoreRpcClient::handleResponse(CoreMethodResponse &&response)
{
    m_idleSince = now();
    if (!response.id)
        return;
    const auto it = m_pendingCalls.find(*response.id);
    if (it == m_pendingCalls.end())
        return;
    const Promise<Json> slot = it->second;
    m_pendingCalls.erase(it);
    if (slot.isCompleted())
        return;
    if (response.error)
        slot.failWith(CoreMethodException(response.error->code, response.error->message, response.error->details));
    else
        slot.complete(std::move(response.result));
}

void CoreRpcClient::handleMethodCall(DecodedCoreCall &&call)
{
    if (call.method != CoreMethod::message) {
        commonPrint().log(QStringLiteral("Unknown core callback method: ") + coreMethodName(call.method), LogLevel::warning);
        return;
    }
    // An empty list is left alone: walking it for writing would allocate.
    if (!call.events.isEmpty()) {
        for (CoreEvent &event : call.events) {
            if (!m_bus || m_bus->isClosed())
                return;
            m_bus->sendEvent(std::move(event));
        }
    }
    sendLogs(call.logs);
}

void CoreRpcClient::sendLogs(QVarLengthArray<Log, 1> &logs)
{
    if (m_bus)
        m_bus->sendLogs(std::span<Log>(logs.data(), std::size_t(logs.size())));
}

void CoreRpcClient::handleTransportEvent(const DesktopTransportEvent &event)
{
    if (std::holds_alternative<TransportDisconnected>(event))
        failPending(CoreMethodException(CoreErrorCode::transportDisconnected, QStringLiteral("Core transport disconnected")));
    else if (const auto *failed = std::get_if<TransportFailed>(&event))
        failPending(CoreMethodException(CoreErrorCode::transportError, QStringLiteral("Core transport failed"),
                                        failed->errorText().toStdString()));
}

void CoreRpcClient::failPending(const CoreMethodException &error)
{
    auto open = std::move(m_pendingCalls);
    m_pendingCalls.clear();
    for (auto &[id, slot] : open)
        if (!slot.isCompleted())
            slot.failWith(error);
}

QCoro::Task<> CoreRpcClient::close()
{
    if (!m_closed) {
        m_closed = true;
        m_received.clear();
        failPending(closedError());
        m_frameSubscription.cancel();
        m_eventSubscription.cancel();
    }
    co_return;
}
