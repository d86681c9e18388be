#pragma once
// One plain-http exchange (HTTP/1.1, one connection per request) read with
// the message framing in hand: an answer is whole only once its length is
// met, its last chunk and trailer end arrived, or, without either, the
// connection ended. A peer that closes before that yields
// RemoteHostClosedError with the status and headers already seen, never a
// finished answer. Qt's own HTTP/1.1 reader may end a chunked answer cut by
// the peer as if it were whole, so the web client reads plain http here and
// leaves https to the access manager.
//
// It behaves as a reply of the manager it is made for: a child of it, the
// proxy from the manager's proxy factory ("PROXY host:port" rules become an
// absolute request target sent to that proxy, with its credentials as Basic
// Proxy-Authorization), the signals the web client watches (requestSent,
// uploadProgress, metaDataChanged, readyRead, downloadProgress, finished,
// errorOccurred) and abort().

#include "foundation/async.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <optional>

class QNetworkAccessManager;
class QTcpSocket;

class PlainHttpReply : public QNetworkReply {
    Q_OBJECT
public:
    // Limits of what is read before the body: one line, and the whole head.
    static constexpr qsizetype kMaxLineBytes = 16 * 1024;
    static constexpr qsizetype kMaxHeadBytes = 256 * 1024;

    // verb is sent as given ("GET", "HEAD", "POST", ...); a body, when given,
    // is sent with its Content-Length.
    PlainHttpReply(QNetworkAccessManager *manager, const QNetworkRequest &request, const QByteArray &verb,
                   std::optional<QByteArray> body = std::nullopt);
    ~PlainHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Stage { connecting, status, headers, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class Framing { none, length, chunked, untilClose };

    void start();
    void onConnected();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void peerEnded(bool orderly);
    // Parses what has arrived; false once the exchange has ended.
    bool parse();
    // The next line of the head, chunk framing or trailers, without its end.
    bool takeLine(QByteArray &line);
    bool headEnded();
    void deliver(const char *data, qsizetype size);
    void finishWhole();
    void failWith(NetworkError code, const QString &text);
    void endSocket();

    QPointer<QTcpSocket> m_socket;
    QString m_peerHost;
    quint16 m_peerPort = 0;
    QNetworkProxy m_socketProxy;
    QByteArray m_verb;
    QByteArray m_requestBytes;
    qint64 m_headSize = 0;
    qint64 m_bodySize = 0;
    qint64 m_written = 0;
    bool m_hasBody = false;
    bool m_throughProxy = false;

    Stage m_stage = Stage::connecting;
    Framing m_framing = Framing::none;
    QByteArray m_in;      // arrived, not yet parsed from m_inPos on
    qsizetype m_inPos = 0;
    QByteArray m_out;     // body bytes not yet read by the caller
    qsizetype m_outStart = 0;
    qsizetype m_headBytes = 0;
    qint64 m_remaining = 0; // of the length, or of the current chunk
    qint64 m_received = 0;  // body bytes so far
    qint64 m_total = -1;    // announced length
    int m_status = 0;
    QByteArray m_reason;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    bool m_paused = false; // the caller holds a full read buffer
    bool m_ended = false;
    // Ends when this reply is deleted: a slot told of data or of the end may
    // delete it before the emitting code returns.
    Lifetime m_life;
};
