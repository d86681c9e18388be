// Remote-configuration and update sources: payloads on web addresses
// (/oss/<name>) and in TXT records answered as JSON DNS-over-HTTPS (/resolve,
// /dns-query). Fixture "oss": name -> {"form": "plain" | "base64" | "aes" |
// "aes-single" | "raw", "config": {...} or "text": "..." (encoded by the form)
// or "raw": "..."}; a DNS name looks up
// the same table. Fixture "dns": name -> {"Status": n} to fail a lookup.
#include "panel_sim.h"

#include "common/panel/oss_config_codec.h"

namespace panelsim {

namespace {

std::optional<QByteArray> payloadOf(const PanelSim &sim, const QString &name)
{
    const Json table = sim.fixtureValue("oss");
    const std::string key = name.toStdString();
    if (!table.is_object() || !table.contains(key))
        return std::nullopt;
    const Json &entry = table[key];
    const std::string form = entry.value("form", std::string("plain"));
    if (form == "raw")
        return QByteArray::fromStdString(entry.value("raw", std::string()));
    // "text" stands for the configuration's own text when it is no JSON value the simulator could hold.
    const QByteArray text = entry.contains("text") ? QByteArray::fromStdString(entry.value("text", std::string()))
                                                   : QByteArray::fromStdString(entry.value("config", Json::object()).dump());
    if (form == "base64")
        return text.toBase64();
    if (form == "aes")
        return OssConfigCodec::encodeOssPayloadAes(QString::fromUtf8(text)).toLatin1();
    if (form == "aes-single")
        return OssConfigCodec::encodeOssPayloadAes(QString::fromUtf8(text), true).toLatin1();
    return text;
}

Reply dohAnswer(const PanelSim &sim, const Request &r)
{
    const QString name = r.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    const Json failures = sim.fixtureValue("dns");
    if (failures.is_object() && failures.contains(name.toStdString()))
        return Reply::json(failures[name.toStdString()]);
    const auto payload = payloadOf(sim, name);
    if (!payload)
        return Reply::json(Json{{"Status", 3}, {"Answer", Json::array()}});
    // One TXT record whose data is the payload in quoted pieces of 255 bytes.
    QByteArray data;
    for (qsizetype at = 0; at < payload->size(); at += 255) {
        if (!data.isEmpty())
            data += ' ';
        data += '"' + payload->mid(at, 255) + '"';
    }
    Json answer = Json::array({Json{{"name", name.toStdString()}, {"type", 16}, {"TTL", 60}, {"data", data.toStdString()}}});
    return Reply::json(Json{{"Status", 0}, {"Answer", answer}}, 200);
}

} // namespace

void addConfigSourceRoutes(PanelSim &sim)
{
    sim.routePrefix("GET", QStringLiteral("/oss/"), [&sim](const Request &r) {
        const auto payload = payloadOf(sim, r.path.mid(5));
        if (!payload)
            return Reply::text("not found", 404);
        return Reply::text(*payload, 200);
    });
    sim.route("GET", QStringLiteral("/resolve"), [&sim](const Request &r) { return dohAnswer(sim, r); });
    sim.route("GET", QStringLiteral("/dns-query"), [&sim](const Request &r) { return dohAnswer(sim, r); });
}

} // namespace panelsim
