/*
 * Performs the account routes of the second dialect and turns their answers into data or a thrown
 * PpanelRefusal. A route method builds its RequestOptions with one of the shared builders, awaits
 * the client and passes the HttpResponse to a judge function, which weighs status, envelope code
 * and data; loadSiteConfigForWithdraw judges its own answer. Paged reads go through sendChecked
 * instead, so a lost session ends them before a page is taken. The site configuration and catalog
 * caches belong to one object, the subscription row to the whole process, and clearCaches empties
 * both kinds.
 */
#include "common/panel/ppanel_http.h"

#include "common/panel/comm_config.h"
#include "common/panel/panel_route.h"
#include "common/panel/ppanel_adapters.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

namespace pa = PpanelAdapters;

std::optional<qint64> PpanelHttp::cachedUserSubscribeId;
std::optional<Json> PpanelHttp::cachedUserSubscribeRow;

namespace {

// Throws the text together with the envelope code, if the body has one that ni can read; a code
// sent as the text "40003" arrives as 40003. Without a body the refusal has no code. Being
// noreturn, it lets the judge functions end here without a return value.
[[noreturn]] void refuse(const QString &text, const Json &body = nullptr)
{
    const Json &code = json::at(body, "code");
    throw PpanelRefusal(text, code.is_null() ? std::nullopt : pa::ni(code));
}

// The answer is meaningful only with the id of its captcha, so without an id nothing is added. The
// same answer goes out under two field names.
void addCaptchaFields(Json &body, const QString &captcha, const QString &captchaId)
{
    if (captchaId.isEmpty())
        return;
    body["captcha_id"] = captchaId.toStdString();
    if (!captcha.isEmpty()) {
        body["captcha"] = captcha.toStdString();
        body["captcha_code"] = captcha.toStdString();
    }
}

QString ppanelTokenOf(const Json &data)
{
    // The first key that is not null decides, even when its text is empty; later keys are then not
    // consulted.
    for (const char *key : {"auth_data", "token", "access_token"}) {
        const Json &v = json::at(data, key);
        if (!v.is_null())
            return paneljson::textForm(v);
    }
    return {};
}

QString messageText(const Json &body)
{
    const Json &m = json::at(body, "message");
    return m.is_null() ? QString() : paneljson::textForm(m).trimmed();
}

// Judges a sign-in answer: the data map holding a token, or the refusal text.
Json judgeLogin(const HttpResponse &r)
{
    const auto &l10n = appLocalizations();
    if (r.data.is_null())
        refuse(l10n.loginFailedEmptyData());
    if (!r.data.is_object())
        refuse(l10n.loginFailedFormatError() + QStringLiteral("（%1）").arg(r.statusCode));
    const Json &data = json::at(r.data, "data");
    // The token alone decides: neither the status nor the envelope code is tested, so an answer
    // with a token is a sign-in even if its code is unusual.
    if (data.is_object() && !ppanelTokenOf(data).isEmpty())
        return data;
    if (const auto failure = pa::failureMessage(r.data))
        refuse(*failure, r.data);
    const QString message = messageText(r.data);
    refuse(message.isEmpty() ? l10n.loginFailedRetry() : message, r.data);
}

// Used by routes whose success must bring data: {"code": 200} without "data" is refused like a
// failing code. The refusal shows the server's text if there is one, else retryLater; `failed` is
// for a body that is not an object and so has no code either.
Json judgeEnvelopeWrite(const HttpResponse &r, const QString &retryLater, const QString &failed)
{
    if (!r.data.is_object())
        refuse(failed);
    if (pa::isOkEnvelope(r.data) && !json::at(r.data, "data").is_null())
        return r.data;
    refuse(pa::failureMessage(r.data).value_or(retryLater), r.data);
}

void judgeSendCode(const HttpResponse &r)
{
    const auto &l10n = appLocalizations();
    if (r.statusCode == 200) {
        // A success code is not enough here; "data" must be present and not null, or the request
        // counts as failed.
        if (r.data.is_object() && pa::isOkEnvelope(r.data) && !json::at(r.data, "data").is_null())
            return;
        if (r.data.is_object())
            if (const auto failure = pa::failureMessage(r.data))
                refuse(*failure, r.data);
        refuse(l10n.sendEmailCodeFailed());
    }
    if (r.data.is_object()) {
        const Json &m = json::at(r.data, "message");
        // "msg" is consulted only when "message" is null. The text is passed on as it stands,
        // without the trimming and blank test that failureMessage applies to a 200 answer.
        const Json &msg = m.is_null() ? json::at(r.data, "msg") : m;
        if (!msg.is_null())
            refuse(paneljson::textForm(msg), r.data);
    }
    refuse(l10n.serverErrorWithStatus(r.statusCode));
}

// The password route answers an envelope without data: its code decides.
bool judgeChangePassword(const HttpResponse &r)
{
    if (r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data))
        return true;
    const auto code = pa::ni(json::at(r.data, "code"));
    // For a lost session the server's text is replaced by the general one, but the body still goes
    // to refuse, so the exception carries the code and a caller can recognise the case.
    const bool lostSession = code && panelroute::isLostSessionCode(*code);
    if (const auto m = pa::failureMessage(r.data); m && !lostSession)
        refuse(*m, r.data);
    refuse(appLocalizations().changePasswordFailed(), r.data);
}

CaptchaResult judgeCaptcha(const HttpResponse &r)
{
    const auto &l10n = appLocalizations();
    if (r.statusCode == 200) {
        if (!r.data.is_object())
            refuse(l10n.captchaLoadFailed());
        const Json &data = json::at(r.data, "data");
        if (pa::isOkEnvelope(r.data) && data.is_object()) {
            auto [id, image] = PpanelHttp::parseCaptchaGenerateData(data);
            // The id is required because the answer must be sent back with it. The image is not: a
            // result with an id and no imageBytes is possible, and callers must handle it.
            if (id.isEmpty())
                refuse(l10n.captchaLoadFailed());
            return CaptchaResult{id, image};
        }
        // The server's text is used only with a failing code, so the message of a successful
        // envelope that lacks usable data is not shown as the error.
        if (!pa::isOkEnvelope(r.data))
            if (const auto failure = pa::failureMessage(r.data))
                refuse(*failure, r.data);
        refuse(l10n.captchaLoadFailed());
    }
    if (r.data.is_object()) {
        if (const auto failure = pa::failureMessage(r.data))
            refuse(*failure, r.data);
        const QString message = messageText(r.data);
        if (!message.isEmpty())
            refuse(message, r.data);
    }
    refuse(l10n.captchaLoadFailedWithStatus(r.statusCode));
}

// Returns the configuration already converted to the legacy layout. The server's own text is used
// only for a 200 answer with a failing code; other failures get the fixed text, with the envelope
// code attached when there is one.
Json judgeSiteConfigAsComm(const HttpResponse &r)
{
    const QString failed = appLocalizations().fetchEmailWhitelistConfigFailed();
    if (r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data)) {
        const Json &data = json::at(r.data, "data");
        if (data.is_object())
            return CommConfig::siteConfigDataToLegacyCommConfig(data);
        refuse(failed, r.data);
    }
    if (r.statusCode == 200 && r.data.is_object())
        if (const auto failure = pa::failureMessage(r.data))
            refuse(*failure, r.data);
    refuse(failed, r.data);
}

} // namespace

// The path and the callback are taken by value because they must live in the coroutine's frame
// across each await; a reference could outlive the caller's object.
QCoro::Task<> PpanelHttp::readAllPages(QString path, std::function<qint64(const HttpResponse &)> takePage)
{
    qint64 read = 0;
    for (qint64 page = 1; page <= kMaxListPages; ++page) {
        RequestOptions o = readOptions(QStringLiteral("GET"), path);
        o.query = {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QString::number(kListPageSize)}};
        auto send = sendChecked(o);
        const HttpResponse r = co_await std::move(send);
        // takePage runs before the total is read, so a page it rejects ends the whole read by its
        // exception.
        const qint64 onPage = takePage(r);
        read += onPage;
        const auto total = pa::listTotalFromEnvelope(r.data);
        // The rows really received are counted, not pages times size: with a total of 120, pages
        // of 50, 50 and 20 reach 120 and stop after the third. Without a readable total only the
        // first page is read. The page limit caps a read at 200 requests, even if the total is
        // never reached.
        if (onPage == 0 || !total || read >= *total)
            break;
    }
}

QCoro::Task<HttpResponse> PpanelHttp::sendChecked(RequestOptions options)
{
    auto send = m_client.send(std::move(options));
    HttpResponse r = co_await std::move(send);
    // This comes before the answer is handed back, so a lost session is not mistaken for an
    // ordinary failure of the route.
    panelroute::failOnLostSession(r.data);
    co_return r;
}

// A cached value and the key it was stored under are dropped together. The last two are static, so
// this call also empties them for other PpanelHttp objects.
void PpanelHttp::clearCaches()
{
    m_cachedSiteConfig.reset();
    m_cachedSiteConfigBaseUrl.reset();
    m_cachedCatalog.reset();
    m_cachedCatalogLanguage.reset();
    cachedUserSubscribeId.reset();
    cachedUserSubscribeRow.reset();
}

// The base of the other two builders. Accepting every status lets an error answer reach the judge
// functions, which need its body for the server's text and code.
RequestOptions PpanelHttp::readOptions(const QString &method, const QString &path)
{
    RequestOptions o;
    o.method = method.toLatin1();
    o.path = path;
    o.acceptAllStatuses();
    return o;
}

RequestOptions PpanelHttp::jsonOptions(const QString &method, const QString &path)
{
    RequestOptions o = readOptions(method, path);
    o.setHeader("Content-Type", "application/json");
    return o;
}

// For requests whose repetition has an effect of its own, such as sending another e-mail code; the
// flag tells the web client not to replay them.
RequestOptions PpanelHttp::mutatingJsonOptions(const QString &method, const QString &path)
{
    RequestOptions o = jsonOptions(method, path);
    o.extra["noRetry"] = true;
    return o;
}

// Accepts raw binary, plain base64 text or a data URI, and gives none for null, blank or
// undecodable input.
std::optional<QByteArray> PpanelHttp::decodeCaptchaImage(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_binary())
        return QByteArray(reinterpret_cast<const char *>(value.get_binary().data()), qsizetype(value.get_binary().size()));
    QString text = paneljson::textForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // From a data URI such as "data:image/png;base64,AAAA" only the part after the first comma is
    // base64; the header would make the strict decoding below fail.
    if (text.startsWith(QLatin1String("data:")) && text.contains(QLatin1Char(',')))
        text = text.mid(text.indexOf(QLatin1Char(',')) + 1).trimmed();
    // By default Qt skips invalid characters and returns whatever bytes remain; aborting gives
    // none instead of a broken image.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::pair<QString, std::optional<QByteArray>> PpanelHttp::parseCaptchaGenerateData(const Json &data)
{
    QString id;
    for (const char *key : {"id", "captcha_id", "key"})
        if (const Json &v = json::at(data, key); !v.is_null()) {
            id = paneljson::textForm(v);
            break;
        }
    std::optional<QByteArray> image;
    for (const char *key : {"image", "img", "b64", "base64", "image_base64", "captcha_image", "data"})
        if (const Json &v = json::at(data, key); !v.is_null()) {
            // The first key that is not null ends the search even if its value does not decode, so
            // a later key is not tried as a substitute.
            image = decodeCaptchaImage(v);
            break;
        }
    // Some answers put the picture one level down, as "image": {"data": ...}. That form is opened
    // only when the first pass gave no image.
    if (!image)
        if (const Json &nested = json::at(data, "image"); nested.is_object())
            for (const char *key : {"data", "b64", "base64"})
                if (const Json &v = json::at(nested, key); !v.is_null()) {
                    image = decodeCaptchaImage(v);
                    break;
                }
    return {id, image};
}

// Signs in and returns the "data" map with the token, not the whole envelope. The address is sent
// both as "identifier" and as "email", and optional fields are left out rather than sent empty.
QCoro::Task<Json> PpanelHttp::login(QString email, QString password, QString captcha, QString captchaId, QString cfToken)
{
    Json body = Json::object();
    body["identifier"] = email.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    if (!cfToken.isEmpty())
        body["cf_token"] = cfToken.toStdString();
    addCaptchaFields(body, captcha, captchaId);
    RequestOptions o = jsonOptions(QStringLiteral("POST"), QStringLiteral("auth/login"));
    o.setJsonBody(body);
    // Sign-in sets its own time limits and is the only request here marked allowRetry, so changes
    // to the shared builders do not replace these values.
    o.connectTimeoutMs = 15'000;
    o.sendTimeoutMs = 15'000;
    o.receiveTimeoutMs = 20'000;
    o.extra["allowRetry"] = true;
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    co_return judgeLogin(r);
}

QCoro::Task<Json> PpanelHttp::registerAccount(QString captcha, QString captchaId, QString cfToken, QString email, QString emailCode,
                                              QString inviteCode, QString password)
{
    Json body = Json::object();
    body["identifier"] = email.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    if (!inviteCode.isEmpty())
        body["invite"] = inviteCode.toStdString();
    if (!emailCode.isEmpty())
        body["code"] = emailCode.toStdString();
    if (!cfToken.isEmpty())
        body["cf_token"] = cfToken.toStdString();
    addCaptchaFields(body, captcha, captchaId);
    RequestOptions o = jsonOptions(QStringLiteral("POST"), QStringLiteral("auth/register"));
    o.setJsonBody(body);
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    // Unlike login, this returns the whole envelope, so the caller has to look inside "data"
    // itself.
    co_return judgeEnvelopeWrite(r, appLocalizations().registerFailedRetryLater(), appLocalizations().registerFailed());
}

QCoro::Task<> PpanelHttp::resetPassword(QString captcha, QString captchaId, QString cfToken, QString email, QString emailCode,
                                        QString password)
{
    Json body = Json::object();
    body["identifier"] = email.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    if (!emailCode.isEmpty())
        body["code"] = emailCode.toStdString();
    if (!cfToken.isEmpty())
        body["cf_token"] = cfToken.toStdString();
    addCaptchaFields(body, captcha, captchaId);
    RequestOptions o = jsonOptions(QStringLiteral("POST"), QStringLiteral("auth/reset"));
    o.setJsonBody(body);
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    // Called only for its exception: returning normally means the reset was accepted, and the
    // envelope is dropped.
    judgeEnvelopeWrite(r, appLocalizations().resetPasswordFailedRetryLater(), appLocalizations().resetPasswordFailed());
}

QCoro::Task<> PpanelHttp::sendEmailVerify(QString email, bool forPasswordReset)
{
    RequestOptions o = mutatingJsonOptions(QStringLiteral("POST"), QStringLiteral("common/send_code"));
    // The type tells the server what the code is for: 2 for a password reset, 1 otherwise.
    o.setJsonBody(Json{{"email", email.toStdString()}, {"type", forPasswordReset ? 2 : 1}});
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    judgeSendCode(r);
}

QCoro::Task<bool> PpanelHttp::changePassword(QString oldPassword, QString newPassword)
{
    // The server's only password route takes the new password alone: the old
    // one is never sent (nor checked by the server).
    Q_UNUSED(oldPassword);
    RequestOptions o = readOptions(QStringLiteral("PUT"), QStringLiteral("public/user/password"));
    o.body = json::dumpBytes(Json{{"password", newPassword.toStdString()}});
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    // The result is true or an exception, never false, so callers must catch the refusal to notice
    // a failure.
    co_return judgeChangePassword(r);
}

QCoro::Task<CaptchaResult> PpanelHttp::captchaGenerate()
{
    RequestOptions o = jsonOptions(QStringLiteral("POST"), QStringLiteral("auth/captcha/generate"));
    o.setJsonBody(Json::object());
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    co_return judgeCaptcha(r);
}

// Asks the server on each call and neither reads nor fills the cache that
// loadSiteConfigForWithdraw uses.
QCoro::Task<Json> PpanelHttp::fetchSiteConfigAsCommConfig(std::optional<CancelToken> cancelToken)
{
    RequestOptions o = readOptions(QStringLiteral("GET"), QStringLiteral("common/site/config"));
    o.cancelToken = cancelToken;
    auto send = m_client.send(o);
    const HttpResponse r = co_await std::move(send);
    co_return judgeSiteConfigAsComm(r);
}

QCoro::Task<Json> PpanelHttp::loadSiteConfigForWithdraw()
{
    // The address is copied before the request, so if the client's base changes during the await,
    // the answer is still stored under the address that was current at the start and is not served
    // for the new one.
    const QString base = m_client.options().baseUrl;
    if (m_cachedSiteConfig && m_cachedSiteConfigBaseUrl == base) {
        // The caller gets its own copy and can change it without touching the cache.
        Json cached = *m_cachedSiteConfig;
        co_return cached;
    }
    auto send = m_client.send(readOptions(QStringLiteral("GET"), QStringLiteral("common/site/config")));
    const HttpResponse r = co_await std::move(send);
    const Json &data = json::at(r.data, "data");
    // Only a fully valid answer is stored. After a failure the cache stays as it was, and the next
    // call asks again. What is kept is the raw "data" map, not the legacy layout that
    // fetchSiteConfigAsCommConfig returns.
    if (r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data) && data.is_object()) {
        m_cachedSiteConfig = data;
        m_cachedSiteConfigBaseUrl = base;
        Json copy = data;
        co_return copy;
    }
    refuse(appLocalizations().getWithdrawConfigFailedServerError(), r.data);
}
