// Routes that exercise the web client itself: echo, sized and chunked bodies,
// redirects, chosen statuses and broken answers.
#include "panel_sim.h"

namespace panelsim {

namespace {

// Offers endpoints whose answers are shaped by the request, so that an HTTP client can be tested
// against known behaviour. Query parameters choose the size, framing, redirect count or status,
// and echo returns the request as the server received it. Some routes instead select a Reply mode
// that breaks the exchange. No route checks a session, and only the IP lookup reads the fixture.
Reply echo(const Request &r)
{
    // Names are lower-cased, so a test can look them up whatever case the client sent. Headers
    // with the same name share one entry, and the last value stays.
    Json headers = Json::object();
    for (const auto &[name, value] : r.headers)
        headers[name.toLower().toStdString()] = value.toStdString();
    return Reply::json(Json{{"method", r.method.toStdString()},
                            {"path", r.path.toStdString()},
                            {"query", r.query.toString(QUrl::FullyEncoded).toStdString()},
                            {"headers", headers},
                            {"body", r.body.toStdString()},
                            {"tls", r.tls}});
}

} // namespace

void addTransportRoutes(PanelSim &sim)
{
    for (const QByteArray method : {"GET", "POST", "PUT", "DELETE"})
        sim.routePrefix(method, QStringLiteral("/sim/echo"), echo);

    // ?n=<bytes>[&chunked=1][&declared=<Content-Length>]
    sim.route("GET", QStringLiteral("/sim/bytes"), [](const Request &r) {
        // A missing "n" is read as 0 and gives an empty body.
        const qsizetype n = r.query.queryItemValue(QStringLiteral("n")).toLongLong();
        Reply reply = Reply::text(QByteArray(n, 'a'), 200, "application/octet-stream");
        if (r.query.queryItemValue(QStringLiteral("chunked")) == QLatin1String("1"))
            reply.mode = Reply::Mode::chunked;
        // Set independently of the body, so it may disagree with it: n=10 with declared=20
        // announces ten bytes more than the body has.
        if (r.query.hasQueryItem(QStringLiteral("declared")))
            reply.declaredLength = r.query.queryItemValue(QStringLiteral("declared")).toLongLong();
        return reply;
    });

    // ?n=<redirects left>: 302 to n-1 until 0 answers.
    sim.route("GET", QStringLiteral("/sim/redirect"), [](const Request &r) {
        // n=3 leads to 2, 1 and 0, so the client follows three redirects and the fourth request
        // gets the JSON. A missing or unreadable "n" ends the chain at once.
        const int n = r.query.queryItemValue(QStringLiteral("n")).toInt();
        if (n <= 0)
            return Reply::json(Json{{"redirected", true}});
        Reply reply = Reply::text("", 302);
        // The target has no host, so the client must resolve it against the address it asked.
        reply.headers.append(std::pair<QByteArray, QByteArray>("Location", "/sim/redirect?n=" + QByteArray::number(n - 1)));
        return reply;
    });

    // ?code=<status>[&message=..][&msg=..]: a JSON body with those members.
    sim.route("GET", QStringLiteral("/sim/status"), [](const Request &r) {
        Json body = Json::object();
        // An absent parameter leaves no member, while an empty one gives an empty string. Full
        // decoding is asked for because the default form keeps some percent escapes.
        for (const char *key : {"message", "msg"})
            if (r.query.hasQueryItem(QString::fromLatin1(key)))
                body[key] = r.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
        return Reply::json(body, r.query.queryItemValue(QStringLiteral("code")).toInt());
    });

    // An error page in HTML, for a client that expects JSON.
    sim.route("GET", QStringLiteral("/sim/html"), [](const Request &) {
        return Reply::text("<html><body>Bad gateway</body></html>", 502, "text/html");
    });
    sim.route("GET", QStringLiteral("/sim/stall"), [](const Request &) { return Reply::of(Reply::Mode::stall); });
    sim.route("GET", QStringLiteral("/sim/close"), [](const Request &) { return Reply::of(Reply::Mode::close); });
    sim.route("GET", QStringLiteral("/sim/garbage"), [](const Request &) { return Reply::of(Reply::Mode::garbage); });

    // IP lookup: /ip/<service> answers the fixture's "ip" object of that service.
    sim.routePrefix("GET", QStringLiteral("/ip/"), [&sim](const Request &r) {
        // Cuts off the four characters of "/ip/", leaving the service name as the key.
        const std::string service = r.path.mid(4).toStdString();
        const Json table = sim.fixtureValue("ip");
        if (table.is_object() && table.contains(service))
            return Reply::json(table[service]);
        // A service that the fixture does not list still gets a usable answer, so tests need to
        // list only the ones they care about.
        return Reply::json(Json{{"ip", "203.0.113.7"}, {"country_code", "NL"}});
    });
}

} // namespace panelsim
