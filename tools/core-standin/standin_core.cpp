/*
 * Speaks the application's control protocol over a local socket: framed JSON requests come in, and
 * answers and "message" callbacks go out. A request passes from the decoder to handleRequest,
 * which picks a scripted answer from the configuration or runs a registered method, and the reply
 * leaves through sendMessage or sendRaw. The configuration also scripts startup output, delays,
 * broken frames, dropped connections and exits, so one binary can play a healthy or a failing
 * core. Everything runs from the event loop, and the exit code tells why the process ended: 0 for
 * a normal end, 2 socket error, 3 scripted exit, 4 broken framing.
 */
#include "standin_core.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A missing key and a value of another type both give the fallback, so a wrong type is not
// reported. The check is strict: 250 is taken, but 250.0 and "250" are not.
qint64 intSwitch(const Json &config, const char *key, qint64 fallback)
{
    const auto it = config.find(key);
    return it != config.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

bool boolSwitch(const Json &config, const char *key, bool fallback)
{
    const auto it = config.find(key);
    return it != config.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string textSwitch(const Json &config, const char *key)
{
    const auto it = config.find(key);
    return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Bytes that may wait unsent in the socket before pumpFlood pauses. It bounds memory when the
// application reads slowly, whatever the flood's count.
constexpr qint64 kFloodHighWater = 4 * 1024 * 1024;

} // namespace

// Only wires the signals up; nothing is sent or connected until begin, which leaves the owner time
// to add its own methods.
StandinCore::StandinCore(QString socketPath, Json config, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_config(std::move(config))
{
    registerBuiltins();
    connect(&m_socket, &QLocalSocket::connected, this, &StandinCore::onConnected);
    connect(&m_socket, &QLocalSocket::readyRead, this, &StandinCore::onReadyRead);
    connect(&m_socket, &QLocalSocket::disconnected, this, &StandinCore::onDisconnected);
    // Looked at on the next turn of the event loop: a failed connect reports
    // its error while the socket still says it is connecting, and the first
    // attempt runs before the loop, where an exit request would be lost (the
    // core would then wait for ever without its application).
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        QTimer::singleShot(0, this, [this]() {
            if (m_socket.state() == QLocalSocket::UnconnectedState && !m_droppedByUs && !staysWithoutApp()) {
                fprintf(stderr, "stand-in core: socket error: %s\n", qPrintable(m_socket.errorString()));
                QCoreApplication::exit(2);
            }
        });
    });
    // Drained bytes make room for more flood events. With no flood running, pumpFlood returns at
    // once, so ordinary writes cost nothing here.
    connect(&m_socket, &QLocalSocket::bytesWritten, this, &StandinCore::pumpFlood);
}

// Minimal answers for a core without an engine. registerMethod assigns into the map, so a later
// registration under the same name replaces the one made here.
void StandinCore::registerBuiltins()
{
    registerMethod("initClash", [this](const Json &) -> Json {
        m_initialised = true;
        return true;
    });
    registerMethod("getIsInit", [this](const Json &) -> Json { return m_initialised; });
    registerMethod("forceGc", [](const Json &) -> Json { return nullptr; });
    registerMethod("shutdown", [](const Json &) -> Json {
        // Exiting is put off to the next turn of the event loop, so that handleRequest can still
        // write the answer to this call first.
        QTimer::singleShot(0, qApp, []() { QCoreApplication::exit(0); });
        return true;
    });
    // Ends the process abnormally inside the call, so no answer is ever written.
    registerMethod("crash", [](const Json &) -> Json { std::abort(); });
}

// The scripted output is written and flushed before any connection attempt, so it is out even if
// the process fails right after. With "connect" set to false the process stays up without ever
// reaching the socket.
void StandinCore::begin()
{
    const std::string err = textSwitch(m_config, "stderr");
    if (!err.empty()) {
        fputs(err.c_str(), stderr);
        fflush(stderr);
    }
    const std::string out = textSwitch(m_config, "stdout");
    if (!out.empty()) {
        fputs(out.c_str(), stdout);
        fflush(stdout);
    }
    if (!boolSwitch(m_config, "connect", true))
        return;
    const qint64 delay = intSwitch(m_config, "connectDelayMs", 0);
    if (delay > 0)
        QTimer::singleShot(int(delay), this, &StandinCore::connectNow);
    else
        connectNow();
}

bool StandinCore::staysWithoutApp() const { return boolSwitch(m_config, "stayAfterDisconnect", false); }

void StandinCore::connectNow() { m_socket.connectToServer(m_socketPath); }

// Runs the script that depends on a connection. Each delay counts from the moment of connecting,
// not from process start.
void StandinCore::onConnected()
{
    // Without a delay the malformed bytes go out before the events below; with one, the events
    // come first.
    const qint64 malformedAfter = intSwitch(m_config, "malformedAfterMs", 0);
    if (malformedAfter > 0)
        QTimer::singleShot(int(malformedAfter), this, &StandinCore::sendMalformed);
    else
        sendMalformed();

    // Each element becomes the arguments of a callback of its own: two elements give two messages,
    // in the order of the list.
    const auto events = m_config.find("events");
    if (events != m_config.end() && events->is_array())
        for (const auto &event : *events)
            sendEvents(event);

    // The default is -1 because 0 is a usable value here: it drops the connection on the next turn
    // of the event loop.
    const qint64 dropAfter = intSwitch(m_config, "dropAfterMs", -1);
    if (dropAfter >= 0)
        QTimer::singleShot(int(dropAfter), this, [this]() {
            // Must be set before abort, which can report the disconnect while it is still running.
            // onDisconnected would otherwise take it for the application leaving and exit with 0.
            m_droppedByUs = true;
            m_socket.abort();
        });
    const qint64 exitAfter = intSwitch(m_config, "exitAfterMs", -1);
    if (exitAfter >= 0)
        QTimer::singleShot(int(exitAfter), qApp, []() { QCoreApplication::exit(3); });
}

// Each kind breaks a different layer. "json" is a proper frame around cut-off JSON, "notObject" is
// a proper frame around valid JSON of the wrong type, and "length" bypasses encodeMessage and puts
// four 0xff bytes on the wire where a frame should start. Other values send nothing.
void StandinCore::sendMalformed()
{
    const std::string malformed = textSwitch(m_config, "malformed");
    if (malformed == "json")
        sendRaw(ipc::encodeMessage("{\"method\": \"message\", "));
    else if (malformed == "notObject")
        sendRaw(ipc::encodeMessage("[1, 2, 3]"));
    else if (malformed == "length")
        sendRaw(QByteArray("\xff\xff\xff\xff", 4));
}

void StandinCore::onReadyRead()
{
    m_decoder.append(m_socket.readAll());
    // One read may bring several requests, so the decoder is emptied before returning; waiting for
    // the next readyRead could leave a complete request unanswered.
    while (auto message = m_decoder.next()) {
        const Json request = json::parse(*message);
        if (request.is_object())
            handleRequest(request);
        else
            fprintf(stderr, "stand-in core: unreadable request\n");
    }
    // Checked after the loop, so requests decoded before the broken frame are still handled.
    // Unlike an unreadable request, which is logged and passed over, broken framing ends the
    // process, as frame boundaries can no longer be found.
    if (m_decoder.failed()) {
        fprintf(stderr, "stand-in core: broken framing from the application\n");
        QCoreApplication::exit(4);
    }
}

void StandinCore::onDisconnected()
{
    // The application ended the connection: a core has nothing left to do
    // (unless it is told to stay, as a core that missed the end would).
    if (!m_droppedByUs && !staysWithoutApp())
        QCoreApplication::exit(0);
}

// Chooses the answer in a fixed order: flood, a silent override, a raw override, a fixed result or
// error, the method table, and last the unknown_method error. An override holding just "delayMs"
// still runs the registered method and slows its answer.
void StandinCore::handleRequest(const Json &request)
{
    // A request without an id is answered with a null id.
    const Json id = request.contains("id") ? request["id"] : Json(nullptr);
    const std::string method = request.value("method", std::string());
    const Json arguments = request.contains("arguments") ? request["arguments"] : Json(nullptr);

    if (method == "flood") {
        flood(id, arguments.value("count", qint64(1000)), arguments.value("bytes", qint64(64)));
        return;
    }

    // Per-method answers from the switches take precedence over the table.
    const Json *override = nullptr;
    if (auto methods = m_config.find("methods"); methods != m_config.end() && methods->is_object()) {
        if (auto it = methods->find(method); it != methods->end() && it->is_object())
            override = &*it;
    }
    // The caller gets no answer at all, which lets it meet its own timeout. The registered method
    // is not run either.
    if (override && boolSwitch(*override, "silent", false))
        return;
    if (override && (override->contains("nestedResult") || override->contains("bulkResult"))) {
        answerRaw(id, *override);
        return;
    }

    Json result = nullptr;
    Json error = nullptr;
    if (override && (override->contains("result") || override->contains("error"))) {
        result = override->value("result", Json(nullptr));
        if (override->contains("error"))
            error = (*override)["error"];
    } else if (auto it = m_methods.find(method); it != m_methods.end()) {
        try {
            result = it->second(arguments);
        } catch (const MethodError &e) {
            // Only MethodError becomes an error answer; other exceptions are not caught here.
            error = Json{{"code", e.code}, {"message", e.message}, {"details", e.details}};
        }
    } else {
        error = Json{{"code", "unknown_method"}, {"message", "Unknown method: " + method}, {"details", nullptr}};
    }

    // The delay holds back the answer, not the work: the method has already run, and events it
    // sent are already written. Other requests are handled meanwhile, so answers can leave in
    // another order than their requests came in.
    const qint64 delay = override ? intSwitch(*override, "delayMs", 0) : 0;
    if (delay > 0) {
        // The timer keeps copies of the values, and the error pointer refers to the copy inside
        // the lambda, since the locals are gone when it fires.
        QTimer::singleShot(int(delay), this, [this, id, result, error]() { answer(id, result, error.is_null() ? nullptr : &error); });
        return;
    }
    answer(id, result, error.is_null() ? nullptr : &error);
}

// A null error pointer leaves the "error" key out altogether, while "result" is present even
// beside an error, usually as null.
void StandinCore::answer(const Json &id, const Json &result, const Json *error)
{
    Json response = Json::object();
    response["id"] = id;
    response["result"] = result;
    if (error)
        response["error"] = *error;
    sendMessage(response);
}

// Answers with a result written as text, never built as a value: lists nested
// "nestedResult" deep, or about "bulkResult".bytes of one text ("shape":
// "text") or of a list of small connection-like objects ("list").
void StandinCore::answerRaw(const Json &id, const Json &override)
{
    QByteArray body;
    if (const qint64 depth = intSwitch(override, "nestedResult", -1); depth >= 0) {
        body.reserve(2 * depth);
        // A depth of 3 gives [[[]]]. Building this as a Json value would need an object for each
        // level; as text it costs two bytes a level.
        body.append(QByteArray(depth, '['));
        body.append(QByteArray(depth, ']'));
    } else {
        const Json bulk = override["bulkResult"];
        const qint64 bytes = qMax<qint64>(0, intSwitch(bulk, "bytes", 0));
        body.reserve(bytes + 256);
        if (textSwitch(bulk, "shape") == "list") {
            body.append('[');
            // The size is tested before each entry, so the list ends with the first entry that
            // reaches the wanted size and can exceed it by that entry and the closing bracket.
            // Entry 3 has id c3, upload 21, download 39 and chain proxy-3; the chain names repeat
            // after 50 entries.
            for (qint64 i = 0; body.size() < bytes; ++i) {
                if (i > 0)
                    body.append(',');
                body.append(QStringLiteral(R"({"id":"c%1","upload":%2,"download":%3,"chains":["proxy-%4","GLOBAL"],"rule":"MATCH","metadata":{"host":"host%1.example","destinationPort":"443","network":"tcp"}})")
                                .arg(i)
                                .arg(i * 7)
                                .arg(i * 13)
                                .arg(i % 50)
                                .toUtf8());
            }
            body.append(']');
        } else {
            body.append('"');
            body.append(QByteArray(bytes, 'x'));
            body.append('"');
        }
    }
    // The id still goes through dump, so a text id gets its quotes and escapes; only the body is
    // inserted as it is.
    QByteArray message = "{\"id\":" + QByteArray::fromStdString(id.dump()) + ",\"result\":" + body + "}";
    sendRaw(ipc::encodeMessage(message));
}

void StandinCore::sendEvents(const Json &events)
{
    Json callback = Json::object();
    callback["method"] = "message";
    callback["arguments"] = events;
    sendMessage(callback);
}

void StandinCore::sendMessage(const Json &message) { sendRaw(ipc::encodeMessage(QByteArray::fromStdString(message.dump()))); }

void StandinCore::sendRaw(const QByteArray &bytes)
{
    // Timers can fire after the connection has gone, for instance with a delayed answer, and their
    // bytes are then dropped silently.
    if (m_socket.state() == QLocalSocket::ConnectedState)
        m_socket.write(bytes);
}

// Sends `count` log events of `bytes` characters as fast as the socket takes
// them, then answers the call with the count.
void StandinCore::flood(const Json &id, qint64 count, qint64 bytes)
{
    // The keys of the core's log lines, so the app reads each as a log record.
    Json event = {{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", std::string(size_t(qMax<qint64>(0, bytes)), 'x')}}}};
    Json callback = Json::object();
    callback["method"] = "message";
    callback["arguments"] = event;
    // The frame is the same for every event, so it is encoded once and written repeatedly.
    m_floodFrame = ipc::encodeMessage(QByteArray::fromStdString(callback.dump()));
    m_floodLeft = count;
    m_floodId = id;
    pumpFlood();
}

void StandinCore::pumpFlood()
{
    if (m_floodLeft <= 0 || m_socket.state() != QLocalSocket::ConnectedState)
        return;
    // The limit is tested before each write, so the waiting bytes may pass it by one frame. When
    // it is reached the loop stops, and the bytesWritten signal resumes it.
    while (m_floodLeft > 0 && m_socket.bytesToWrite() < kFloodHighWater) {
        m_socket.write(m_floodFrame);
        --m_floodLeft;
    }
    // Reached once per flood, as later calls return at the top. The answer is written behind the
    // last event, so the application has received the whole flood when it sees it.
    if (m_floodLeft == 0)
        answer(m_floodId, true, nullptr);
}
