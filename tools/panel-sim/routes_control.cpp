// Switches over HTTP, so a test or a demo script that runs the simulator as a
// child process can script failures and read what arrived.
#include "panel_sim.h"

namespace panelsim {

namespace {

// Lets a test or script in another process steer the simulator over HTTP and read back what it
// received. A posted override is built into a Reply, its mode picked by name with an unknown name
// meaning normal, and handed to the simulator together with its path. Release, clear and log then
// act on the state that PanelSim keeps. The handlers hold nothing themselves and capture sim by
// reference, so it has to outlive them.
Reply::Mode modeNamed(const std::string &name)
{
    if (name == "chunked") return Reply::Mode::chunked;
    if (name == "stall") return Reply::Mode::stall;
    if (name == "close") return Reply::Mode::close;
    if (name == "garbage") return Reply::Mode::garbage;
    if (name == "hold") return Reply::Mode::hold;
    return Reply::Mode::normal;
}

} // namespace

void addControlRoutes(PanelSim &sim)
{
    // {"path", "status", "body" (JSON, or a text with "contentType"), "mode", "times", "after": usual answers before it applies}
    sim.route("POST", QStringLiteral("/_sim/override"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        if (!in.is_object() || !in.contains("path"))
            return Reply::json(Json{{"message", "path required"}}, 400);
        Reply reply;
        // The type of "body" picks the reply: a string is sent as text, any other JSON value but
        // null as JSON, and an absent or null body sets just the status. {"path": "/x", "status":
        // 503} therefore changes the status alone.
        const Json body = in.value("body", Json());
        if (body.is_string())
            reply = Reply::text(QByteArray::fromStdString(body.get<std::string>()), in.value("status", 200),
                                QByteArray::fromStdString(in.value("contentType", std::string("text/plain; charset=utf-8"))));
        else if (!body.is_null())
            reply = Reply::json(body, in.value("status", 200));
        else
            reply.status = in.value("status", 200);
        // Set after the branches above, since two of them assign the whole reply and would wipe a
        // mode set earlier.
        reply.mode = modeNamed(in.value("mode", std::string("normal")));
        sim.setOverride(QString::fromStdString(in["path"].get<std::string>()), reply, in.value("times", -1), in.value("after", 0));
        return Reply::json(Json{{"ok", true}});
    });
    sim.route("POST", QStringLiteral("/_sim/release"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        // value() throws on anything but an object, so a request without a JSON object falls back
        // to the empty path.
        const QString path = in.is_object() ? QString::fromStdString(in.value("path", std::string())) : QString();
        return Reply::json(Json{{"released", sim.release(path)}});
    });
    sim.route("POST", QStringLiteral("/_sim/clear"), [&sim](const Request &) {
        sim.clearOverrides();
        sim.clearLog();
        return Reply::json(Json{{"ok", true}});
    });
    sim.route("GET", QStringLiteral("/_sim/log"), [&sim](const Request &) {
        Json out = Json::array();
        for (const LoggedRequest &logged : sim.log()) {
            // Control requests are left out, so polling the log does not show up among the
            // requests under test.
            if (logged.request.path.startsWith(QLatin1String("/_sim/")))
                continue;
            Json headers = Json::object();
            // Lower-case keys let a test look a header up whatever case the client sent. If a name
            // occurs twice, the later value replaces the earlier one.
            for (const auto &[name, value] : logged.request.headers)
                headers[name.toLower().toStdString()] = value.toStdString();
            out.push_back(Json{{"method", logged.request.method.toStdString()},
                               {"path", logged.request.path.toStdString()},
                               {"query", logged.request.query.toString(QUrl::FullyEncoded).toStdString()},
                               {"headers", headers},
                               {"body", logged.request.bodyJson()},
                               {"atMs", logged.atMs}});
        }
        return Reply::json(out);
    });
}

} // namespace panelsim
