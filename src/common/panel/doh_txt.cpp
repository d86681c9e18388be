/*
 * Reads a JSON payload out of DNS TXT records by asking several DNS-over-HTTPS resolvers at the
 * same time. raceTxt starts one queryOne per resolver; each sends its request, has joinedTxtData
 * turn the answer into one text and passes that to the caller's `read`. The first value goes into
 * a shared promise, and a shared counter ends the wait with none once the last query has finished.
 * A failed query counts as an answer without a value, so errors do not reach the caller.
 */
#include "common/panel/doh_txt.h"

#include "common/panel/http_client.h"
#include "foundation/async.h"
#include "foundation/json_errors.h"

#include <memory>

namespace doh {

std::optional<QString> joinedTxtData(const Json &answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const Json &status = json::at(answer, "Status");
    if (!status.is_number_integer() || status.get<qint64>() != 0)
        return std::nullopt;
    const Json &list = json::at(answer, "Answer");
    if (!list.is_array() || list.empty())
        return std::nullopt;
    QString joined;
    for (const Json &item : list) {
        if (!item.is_object())
            return std::nullopt;
        // Records of another type, such as a CNAME listed on the way to the TXT record, are passed
        // over, while a malformed entry rejects the whole answer.
        const Json &type = json::at(item, "type");
        if (!type.is_number_integer() || type.get<qint64>() != 16)
            continue;
        const Json &data = json::at(item, "data");
        if (!data.is_string())
            return std::nullopt;
        QString text = QString::fromStdString(data.get<std::string>());
        // A long TXT value arrives as several quoted pieces: `"abc" "def"` becomes abcdef. The
        // payload itself therefore cannot contain quotes or blanks.
        text.remove(QLatin1Char('"'));
        text.remove(QLatin1Char(' '));
        joined += text;
    }
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

namespace {

QCoro::Task<std::optional<Json>> queryOne(QString name, DohResolver resolver, DohQueryLimits limits,
                                          std::function<std::optional<Json>(const QString &)> read)
{
    if (resolver.base.trimmed().isEmpty())
        co_return std::nullopt;
    auto client = std::make_unique<HttpClient>();
    QString base = resolver.base.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    RequestOptions options = RequestOptions::get(base + resolver.path);
    options.query = {{QStringLiteral("name"), name}, {QStringLiteral("type"), QStringLiteral("TXT")}};
    if (resolver.sendAccept)
        options.setHeader("accept", "application/dns-json");
    options.responseType = ResponseType::json;
    options.acceptAllStatuses();
    options.connectTimeoutMs = limits.connectMs;
    options.sendTimeoutMs = limits.sendMs;
    options.receiveTimeoutMs = limits.receiveMs;
    try {
        auto send = client->send(options);
        const HttpResponse response = co_await std::move(send);
        if (response.statusCode != 200)
            co_return std::nullopt;
        // The HTTP client does not count application/dns-json as JSON and delivers such a body as
        // text, so it is parsed here.
        Json body = response.data;
        if (body.is_string())
            body = json::parseBounded(QByteArray::fromStdString(body.get<std::string>()));
        const auto text = joinedTxtData(body);
        if (!text)
            co_return std::nullopt;
        co_return read(*text);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<Json>> raceTxt(QString name, QList<DohResolver> resolvers, DohQueryLimits limits,
                                         std::function<std::optional<Json>(const QString &)> read)
{
    if (resolvers.isEmpty())
        co_return std::nullopt;
    const Promise<std::optional<Json>> winner;
    auto left = std::make_shared<int>(int(resolvers.size()));
    // The values are passed as parameters because a coroutine keeps its parameters in its frame,
    // while captures would go away with this temporary lambda.
    for (const DohResolver &resolver : resolvers)
        [](QString n, DohResolver r, DohQueryLimits l, std::function<std::optional<Json>(const QString &)> rd,
           Promise<std::optional<Json>> w, std::shared_ptr<int> remaining) -> QCoro::Task<> {
            auto query = queryOne(n, r, l, rd);
            std::optional<Json> value = co_await std::move(query);
            if (value)
                w.complete(std::move(value));
            // The last query to finish reports none even when another has already won, so the
            // first completion has to be the one that counts.
            if (--*remaining == 0)
                w.complete(std::nullopt);
        }(name, resolver, limits, read, winner, left);
    std::optional<Json> result = co_await winner;
    co_return result;
}

} // namespace doh
