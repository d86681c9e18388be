#pragma once
// A local stand-in of the service's web panel for tests and demos: both panel
// dialects, the remote-configuration sources (web addresses and JSON
// DNS-over-HTTPS answers for TXT records), IP lookup and the update source,
// over HTTP and HTTPS (self-signed certificate) on 127.0.0.1. Answers come
// from fixture data; switches script failures (status codes, garbage, closed
// connections, stalls, held answers released by the test).
//
// Routes are grouped by area, one file each (routes_*.cpp); an area adds its
// routes in a function registered in panel_sim.cpp.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "foundation/json.h" // the program's JSON type and its Qt serializers

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QAbstractHttpServer;

namespace panelsim {

using Json = nlohmann::ordered_json;

struct Request {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool tls = false;
    QByteArray header(const QByteArray &name) const;
    // The body decoded as JSON (objects) or as a form (values as strings).
    Json bodyJson() const;
};

struct Reply {
    enum class Mode {
        normal,  // status, headers, body
        chunked, // the body in chunks, without Content-Length
        stall,   // never answers (the connection stays open)
        close,   // closes the connection without an answer
        garbage, // bytes that are no HTTP answer, then closes
        hold,    // kept until release() names its path
    };
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::normal;
    // Sent as the Content-Length instead of the body's size when set.
    std::optional<qint64> declaredLength;

    static Reply json(const Json &value, int status = 200);
    static Reply text(const QByteArray &body, int status = 200, const QByteArray &contentType = "text/plain; charset=utf-8");
    static Reply of(Mode mode);
};

using Handler = std::function<Reply(const Request &)>;

struct LoggedRequest {
    Request request;
    qint64 atMs = 0; // monotonic ms of arrival
};

class PanelSim : public QObject {
    Q_OBJECT
public:
    explicit PanelSim(Json fixture = Json::object(), QObject *parent = nullptr);
    ~PanelSim() override;

    // Listens on host (plain and TLS); certificate and key default to the
    // shipped test pair. Returns false when a port cannot be opened.
    bool start(const QString &host = QStringLiteral("127.0.0.1"), quint16 httpPort = 0, quint16 httpsPort = 0,
               const QString &certificatePath = {}, const QString &keyPath = {});

    quint16 httpPort() const { return m_httpPort; }
    quint16 httpsPort() const { return m_httpsPort; }
    // A port that accepts connections and never reads nor writes.
    quint16 silentPort() const { return m_silentPort; }
    QString httpBase() const;
    QString httpsBase() const;
    QString host() const { return m_host; }

    // The fixture data the routes answer from ("${http}" and "${https}" in
    // texts are replaced by the bases when read through fixtureValue).
    Json &fixture() { return m_fixture; }
    Json fixtureValue(const char *key) const;

    // Adds or replaces the route of method and exact path.
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Routes whose path starts with prefix (after exact routes).
    void routePrefix(const QByteArray &method, const QString &prefix, Handler handler);

    // The next `times` requests (-1: all) to path answer with reply instead,
    // once `after` requests have had their usual answer.
    void setOverride(const QString &path, Reply reply, int times = -1, int after = 0);
    void clearOverrides();

    // Releases held answers of path (all when empty); gives how many.
    int release(const QString &path = {});
    int heldCount(const QString &path = {}) const;

    QList<LoggedRequest> log() const { return m_log; }
    QList<LoggedRequest> requestsTo(const QString &path) const;
    int countOf(const QString &path) const { return int(requestsTo(path).size()); }
    void clearLog() { m_log.clear(); }

    // Entry of the front servers.
    void handle(const Request &request, QTcpSocket *socket);

signals:
    void requestArrived(const QString &path);

private:
    struct Override {
        Reply reply;
        int remaining;
        int skip = 0;
    };
    struct Held {
        QString path;
        QPointer<QTcpSocket> socket;
        Reply reply;
    };
    Reply dispatch(const Request &request);
    Reply dispatchRoute(const Request &request);
    void write(QTcpSocket *socket, const Reply &reply);

    Json m_fixture;
    QString m_host;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
    quint16 m_silentPort = 0;
    std::unique_ptr<QAbstractHttpServer> m_http;
    std::unique_ptr<QAbstractHttpServer> m_https;
    std::unique_ptr<QTcpServer> m_silent;
    QList<QPointer<QTcpSocket>> m_silentSockets;
    QHash<QString, Handler> m_routes;
    QList<std::pair<QString, Handler>> m_prefixRoutes;
    QHash<QString, Override> m_overrides;
    QList<Held> m_held;
    QList<LoggedRequest> m_log;
};

// Route areas.
void addTransportRoutes(PanelSim &sim);
void addConfigSourceRoutes(PanelSim &sim);
void addDownloadRoutes(PanelSim &sim);
void addPrimaryPanelRoutes(PanelSim &sim);
void addSecondPanelRoutes(PanelSim &sim);
void addCommercePrimaryRoutes(PanelSim &sim);
void addCommerceSecondRoutes(PanelSim &sim);
void addSupportPrimaryRoutes(PanelSim &sim);
void addSupportSecondRoutes(PanelSim &sim);
void addAccountDataRoutes(PanelSim &sim);
void addControlRoutes(PanelSim &sim);
void addCaptchaStubRoutes(PanelSim &sim);
// Static files of the site (notice images).
void addAssetRoutes(PanelSim &sim);
void addChatRoutes(PanelSim &sim);
void addPaymentPageRoutes(PanelSim &sim);

// The second dialect's answer to a request without a live session, as its
// server gives it: HTTP 200 with code 40002 (no token), 40004 (a token listed
// in the fixture's "expiredTokens"), 40005 ("revokedTokens") or 40003 (any
// other unknown token). None while the token is a fixture user's.
std::optional<Reply> secondDialectSessionRefusal(const PanelSim &sim, const Request &request);

// A failed validation of the primary dialect (HTTP 422): "errors" holds the
// field's message; "message" is the older servers' fixed "The given data was
// invalid.", or the message itself when the fixture's "primaryFlavour" is
// "successor".
Reply validationFailure(const PanelSim &sim, const char *field, const char *message);
// True when the fixture's "primaryFlavour" is "successor".
bool primarySuccessor(const PanelSim &sim);

// Helpers for areas.
Json envelope(const Json &data, int code = 200, const QString &msg = {});
// {"list": the rows of the request's "page" (from 1) of "size" rows, "total"}
// as the second dialect pages its lists (page 1 and size 10 when absent).
Json pagedList(const Request &request, const Json &rows);
QString replaceBases(const PanelSim &sim, QString text);
Json replaceBases(const PanelSim &sim, const Json &value);

} // namespace panelsim
