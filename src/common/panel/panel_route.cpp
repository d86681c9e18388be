/*
 * Turns the answers and exceptions of panel calls into either a JSON value or an exception with a
 * text. A read passes through requireBody, failOnBareMessage and the test of "data" in that order,
 * so the first step that fails decides the text; a write is judged in one go by judgeWrite. Both
 * take the server's own words from bodyMessage. guarded runs a route body around such steps and
 * hands what it throws to failThrough. Nothing is kept between calls.
 */
#include "common/panel/panel_route.h"

#include "common/panel/api_service.h"
#include "common/panel/ppanel_adapters.h"
#include "common/panel/ppanel_http.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

namespace panelroute {

void fail(const QString &text) { throw MessageException(text); }

void failThrough(const std::exception_ptr &error, const QString &fallback)
{
    const QString text = ApiService::_handleError(error, fallback);
    std::optional<qint64> code;
    // Rethrowing is how the stored exception's type is found. The throws that leave this function
    // stand after the try block, since the catch-all here would swallow them.
    try {
        std::rethrow_exception(error);
    } catch (const PpanelRefusal &e) {
        code = e.code();
    } catch (...) {
    }
    if (code)
        throw PpanelRefusal(text, code);
    fail(text);
}

bool isLostSessionCode(qint64 code) { return code >= 40002 && code <= 40005; }

void refuse(const QString &text, const Json &body)
{
    if (body.is_object() && !PpanelAdapters::isOkEnvelope(body))
        if (const auto code = PpanelAdapters::ni(json::at(body, "code")))
            throw PpanelRefusal(text, code);
    fail(text);
}

void failOnLostSession(const Json &body)
{
    if (!body.is_object())
        return;
    const auto code = PpanelAdapters::ni(json::at(body, "code"));
    if (code && isLostSessionCode(*code))
        throw PpanelRefusal(appLocalizations().loginStatusExpired(), code);
}

Json bodyMessage(const Json &body)
{
    const Json &errors = json::at(body, "errors");
    if (errors.is_object())
        for (auto it = errors.begin(); it != errors.end(); ++it) {
            // An empty list counts as null and a blank text is skipped, so {"email": [],
            // "password": ["Too short"]} gives "Too short".
            const Json &first = it->is_array() ? (it->empty() ? Json() : it->front()) : *it;
            if (!first.is_null() && !paneljson::textForm(first).trimmed().isEmpty())
                return first;
        }
    return json::at(body, "message");
}

RequestOptions formPost(const QString &path, const QList<std::pair<QString, QString>> &fields)
{
    RequestOptions o = RequestOptions::post(path);
    o.setFormBody(fields);
    o.acceptAllStatuses();
    return o;
}

void failOnBareMessage(const Json &body)
{
    const Json message = bodyMessage(body);
    if (!message.is_null() && json::at(body, "data").is_null())
        fail(paneljson::textForm(message));
}

Json judgeWrite(const HttpResponse &r, bool alsoOnStatus, const QString &serverError, QString (*mapMessage)(const QString &))
{
    if (!r.data.is_object())
        fail(serverError);
    const Json message = bodyMessage(r.data);
    const Json &data = json::at(r.data, "data");
    // With status 422 and both "message" and "data" present, alsoOnStatus gives the message, while
    // without it the call ends in serverError below. With status 200 and "data" present, a message
    // does not fail the call.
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
    // "msg" is looked at when bodyMessage gives null; a "message" that is present but empty does
    // not lead to it.
    Json m = bodyMessage(body);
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

void requireBody(const HttpResponse &r, const ReadTexts &texts)
{
    if (r.statusCode != 200)
        fail(texts.failed + QStringLiteral(": HTTP ") + QString::number(r.statusCode));
    if (r.data.is_null())
        fail(texts.emptyResponse);
    if (!r.data.is_object())
        fail(texts.notObject);
}

Json primaryData(const HttpResponse &r, const ReadTexts &texts)
{
    requireBody(r, texts);
    const Json &data = json::at(r.data, "data");
    // Checked before the null test below, so that the server's message wins over the general
    // emptyData text.
    failOnBareMessage(r.data);
    if (data.is_null())
        fail(texts.emptyData);
    return data;
}

QCoro::Task<> guarded(QString fallback, std::function<QCoro::Task<>()> body, std::function<void(const std::exception_ptr &)> onFailure)
{
    std::exception_ptr failed;
    try {
        // The body is called inside the try as well, so an exception thrown while its task is
        // being made is kept like one thrown during the await.
        auto run = body();
        co_await std::move(run);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // An exception thrown by onFailure leaves as it is, past failThrough and the fallback text.
    if (onFailure)
        onFailure(failed);
    failThrough(failed, fallback);
}

} // namespace panelroute
