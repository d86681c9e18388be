#pragma once
// The steps the panel client's routes share: failing with a text, passing a
// failure through ApiService::_handleError, the legacy form write, the
// envelope checks of the primary dialect and the guarded run of a route body.

#include "common/panel/http_client.h"
#include "foundation/errors.h"
#include "foundation/json.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace panelroute {

// Fails with the text (MessageException).
[[noreturn]] void fail(const QString &text);

// Fails with ApiService::_handleError's text of the error. A refusal of the
// second dialect keeps its envelope code, so a lost session stays one.
[[noreturn]] void failThrough(const std::exception_ptr &error, const QString &fallback);

// Fails with the text, carrying the envelope code of body when body is a
// refused second-dialect envelope (PpanelRefusal); a plain failure otherwise.
[[noreturn]] void refuse(const QString &text, const Json &body);

// Codes 40002 to 40005 of the second dialect: the token is empty, invalid,
// expired or revoked, i.e. the session is lost.
bool isLostSessionCode(qint64 code);
// Fails with the expired-session text and the code when body is a second-
// dialect envelope with a lost-session code; nothing otherwise.
void failOnLostSession(const Json &body);

// The primary dialect's failure text of an answer: the first message of the
// first field of "errors" (a validation answer, HTTP 422), else "message".
// Null when there is neither.
Json bodyMessage(const Json &body);

// A record read whose failure ("not a text", "not an object") becomes
// "fallback: description"; the failure texts of the route stay as they are.
template <typename F>
auto readRecord(const QString &fallback, F &&read)
{
    try {
        return read();
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &e) {
        fail(fallback + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// A form-encoded POST that accepts every status (the answer is judged by the route).
RequestOptions formPost(const QString &path, const QList<std::pair<QString, QString>> &fields);

// The request marked never to be sent again automatically ("noRetry"): a
// create, top-up, checkout or check-in.
inline RequestOptions neverReplayed(RequestOptions o)
{
    o.extra["noRetry"] = true;
    return o;
}

// Fails with the "message" of an answer object that has one but no "data".
void failOnBareMessage(const Json &body);

// The primary dialect's judgement of a write; gives "data". Not an object:
// serverError. A "message" fails the call (its text through mapMessage when
// given) when "data" is absent, or with alsoOnStatus when the status is not
// 200 either. Otherwise status 200 with "data" passes, anything else is
// serverError.
Json judgeWrite(const HttpResponse &response, bool alsoOnStatus, const QString &serverError,
                QString (*mapMessage)(const QString &) = nullptr);

// The "data" of a legacy write read as a boolean: a boolean as it is, a text
// true when it reads "true" (any case), an integer when not 0, anything else false.
bool dataAsBool(const Json &data);

// The message rule: a non-empty "message" (else "msg") with "data" absent,
// null or false is the failure text.
std::optional<QString> messageFailure(const Json &body);

// Runs a route body; any failure leaves through failThrough with the
// fallback text. onFailure, when given, looks at the failure first and may
// throw a failure of its own.
QCoro::Task<> guarded(QString fallback, std::function<QCoro::Task<>()> body,
                      std::function<void(const std::exception_ptr &)> onFailure = {});

// guarded() for a route body that gives a value: the value, or the failure
// through failThrough with the fallback text.
template <typename T>
QCoro::Task<T> run(QString fallback, std::function<QCoro::Task<T>()> body,
                   std::function<void(const std::exception_ptr &)> onFailure = {})
{
    std::optional<T> out;
    auto keep = [&]() -> QCoro::Task<> {
        auto b = body();
        out.emplace(co_await std::move(b));
    };
    auto g = guarded(std::move(fallback), keep, std::move(onFailure));
    co_await std::move(g);
    co_return std::move(*out);
}

// The texts of a primary-dialect read, each the failure of one step.
struct ReadTexts {
    QString failed;        // the status is not 200 ("failed: HTTP n")
    QString emptyResponse; // no body
    QString notObject;     // a body that is not an object
    QString emptyData;     // no "data"
};

// The first steps of a read: HTTP 200, a body, an object.
void requireBody(const HttpResponse &response, const ReadTexts &texts);
// requireBody, a bare message as the failure, then "data" (not null).
Json primaryData(const HttpResponse &response, const ReadTexts &texts);

} // namespace panelroute
