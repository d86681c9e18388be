// Downloads outside the panel API: subscription files (/sub/<name>) with the
// headers profile updates read, installer files (/installer/<name>) and a
// redirect hop (/redirect?to=<address>&left=<n>).
// Fixture "subscriptions": name -> {"body": text, "headers": {name: value}};
// fixture "installers": name -> text (the file's bytes). An installer asked
// with "?chunked=1" is sent without Content-Length; with "?partial=1" the
// Content-Length promises twice the body and the rest never comes.
#include "panel_sim.h"

namespace panelsim {

void addDownloadRoutes(PanelSim &sim)
{
    sim.routePrefix("GET", QStringLiteral("/sub/"), [&sim](const Request &r) {
        const Json table = sim.fixtureValue("subscriptions");
        const std::string name = r.path.mid(5).toStdString();
        if (!table.is_object() || !table.contains(name))
            return Reply::text("not found", 404);
        const Json &entry = table[name];
        Reply reply = Reply::text(QByteArray::fromStdString(entry.value("body", std::string())));
        const Json headers = entry.value("headers", Json::object());
        for (auto it = headers.begin(); it != headers.end(); ++it)
            reply.headers.push_back({QByteArray::fromStdString(it.key()), QByteArray::fromStdString(it.value().get<std::string>())});
        return reply;
    });
    sim.routePrefix("GET", QStringLiteral("/installer/"), [&sim](const Request &r) {
        const Json table = sim.fixtureValue("installers");
        const std::string name = r.path.mid(11).toStdString();
        if (!table.is_object() || !table.contains(name))
            return Reply::text("not found", 404);
        Reply reply = Reply::text(QByteArray::fromStdString(table[name].get<std::string>()), 200, "application/octet-stream");
        if (r.query.queryItemValue(QStringLiteral("chunked")) == QLatin1String("1"))
            reply.mode = Reply::Mode::chunked;
        if (r.query.queryItemValue(QStringLiteral("partial")) == QLatin1String("1"))
            reply.declaredLength = reply.body.size() * 2;
        return reply;
    });
    sim.route("GET", QStringLiteral("/redirect"), [](const Request &r) {
        const int left = r.query.queryItemValue(QStringLiteral("left")).toInt();
        const QString to = r.query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
        QByteArray location = to.toUtf8();
        if (left > 0) {
            QUrlQuery next;
            next.addQueryItem(QStringLiteral("to"), QString::fromUtf8(QUrl::toPercentEncoding(to)));
            next.addQueryItem(QStringLiteral("left"), QString::number(left - 1));
            location = "/redirect?" + next.toString(QUrl::FullyEncoded).toUtf8();
        }
        Reply reply = Reply::text("", 302);
        reply.headers.push_back({"Location", location});
        return reply;
    });
}

} // namespace panelsim
