#pragma once
// A stand-in for the proxy core: connects to the control socket given on the
// command line, answers JSON method calls from a method table and sends
// events. Its behaviour is steered by a JSON file named in the environment
// variable DRAVIK_STANDIN_CONFIG (see README.md beside this file).

#include "foundation/json.h"
#include "native_bridge/ipc_framing.h"

#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

// An error answer of a method: {"code", "message", "details"}.
struct MethodError {
    std::string code;
    std::string message;
    Json details = nullptr;
};

class StandinCore : public QObject {
    Q_OBJECT
public:
    // A method answers its result or throws MethodError.
    using Method = std::function<Json(const Json &arguments)>;

    StandinCore(QString socketPath, Json config, QObject *parent = nullptr);

    void begin();
    void registerMethod(const std::string &name, Method method) { m_methods[name] = std::move(method); }

    // Sends one callback {"method":"message","arguments": events}.
    void sendEvents(const Json &events);
    void sendMessage(const Json &message);
    void sendRaw(const QByteArray &bytes);

private:
    void registerBuiltins();
    void connectNow();
    void onConnected();
    void sendMalformed();
    void onReadyRead();
    void onDisconnected();
    bool staysWithoutApp() const;
    void handleRequest(const Json &request);
    void answer(const Json &id, const Json &result, const Json *error);
    void answerRaw(const Json &id, const Json &override);
    void flood(const Json &id, qint64 count, qint64 bytes);
    void pumpFlood();

    QString m_socketPath;
    Json m_config;
    QLocalSocket m_socket;
    ipc::MessageDecoder m_decoder;
    std::map<std::string, Method> m_methods;
    bool m_initialised = false;
    bool m_droppedByUs = false;

    // A flood in progress: events still to write, then the answer.
    qint64 m_floodLeft = 0;
    QByteArray m_floodFrame;
    Json m_floodId;
};
