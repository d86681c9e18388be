#pragma once
// One listening control socket and at most one connected core.

#include "native_bridge/event_stream.h"
#include "native_bridge/ipc_framing.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class Timer;

// Logs refused connections at most once per second: the first at once, the
// ones that follow within the second as one line with their count when the
// second is over (or when the log ends).
class RefusalLog {
public:
    static constexpr qint64 kIntervalMs = 1000;
    RefusalLog();
    ~RefusalLog();
    void refused(const QString &line);

private:
    void flush();

    std::unique_ptr<Timer> m_timer;
    qint64 m_lastLogMs = 0;
    bool m_logged = false;
    int m_held = 0;
    QString m_lastHeld;
};

class IpcServer : public QObject {
    Q_OBJECT
public:
    explicit IpcServer(QString path, QObject *parent = nullptr);
    ~IpcServer() override;

    std::shared_ptr<EventStream<QByteArray>> frames() const { return m_frames; }

    // Binds and listens; the ready frame or the failure is reported on the
    // stream from the event loop.
    void start();
    void send(const QByteArray &message);
    // Closes the connection and the socket; the stream ends. Idempotent.
    void stop();
    bool isStopped() const { return m_stopped; }

private:
    void emitFrame(char kind, const QByteArray &payload = {});
    void onNewConnection();
    void onReadyRead();
    void onPeerGone();
    void dropPeer();
    bool listenAt(QString *error);

    QString m_path;
    std::shared_ptr<EventStream<QByteArray>> m_frames;
    QLocalServer *m_server = nullptr;
    QPointer<QLocalSocket> m_peer;
    ipc::MessageDecoder m_decoder;
    RefusalLog m_refusals;
    bool m_peerAnnounced = false;
    bool m_listening = false;
    bool m_stopped = false;
};
