#include "common/panel/panel_route.h"

#include "common/panel/api_service.h"
#include "foundation/errors.h"
#include "models/panel_json.h"

namespace panelroute {

void fail(const QString &text) { throw MessageException(text); }

void failThrough(const std::exception_ptr &error, const QString &fallback) { fail(ApiService::_handleError(error, fallback)); }

RequestOptions formPost(const QString &path, const QList<std::pair<QString, QString>> &fields)
{
    RequestOptions o = RequestOptions::post(path);
    o.setFormBody(fields);
    o.acceptAllStatuses();
    return o;
}

void failOnBareMessage(const Json &body)
{
    const Json &message = json::at(body, "message");
    if (!message.is_null() && json::at(body, "data").is_null())
        fail(paneljson::textForm(message));
}

Json judgeWrite(const HttpResponse &r, bool alsoOnStatus, const QString &serverError, QString (*mapMessage)(const QString &))
{
    if (!r.data.is_object())
        fail(serverError);
    const Json &message = json::at(r.data, "message");
    const Json &data = json::at(r.data, "data");
    if (!message.is_null() && (data.is_null() || (alsoOnStatus && r.statusCode != 200))) {
        const QString text = paneljson::textForm(message);
        fail(mapMessage ? mapMessage(text) : text);
    }
    if (r.statusCode == 200 && !data.is_null())
        return data;
    fail(serverError);
}

bool dataAsBool(const Json &data)
{
    if (data.is_boolean())
        return data.get<bool>();
    if (data.is_string())
        return QString::fromStdString(data.get<std::string>()).toLower() == QLatin1String("true");
    if (data.is_number_integer())
        return data.get<qint64>() != 0;
    return false;
}

std::optional<QString> messageFailure(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    Json m = json::at(body, "message");
    if (m.is_null())
        m = json::at(body, "msg");
    if (m.is_null())
        return std::nullopt;
    const QString text = paneljson::textForm(m);
    const Json &data = json::at(body, "data");
    if (!text.isEmpty() && (data.is_null() || (data.is_boolean() && !data.get<bool>())))
        return text;
    return std::nullopt;
}

QCoro::Task<> guarded(QString fallback, std::function<QCoro::Task<>()> body, std::function<void(const std::exception_ptr &)> onFailure)
{
    std::exception_ptr failed;
    try {
        auto run = body();
        co_await std::move(run);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    if (onFailure)
        onFailure(failed);
    failThrough(failed, fallback);
}

} // namespace panelroute
