/*
 * Builds the HTML pages for reCAPTCHA v2, reCAPTCHA v3 and Turnstile, brings their tokens back to
 * the application, and paints picture captchas. A page's callback goes through callHost and the
 * web channel to CaptchaBridge::callHandler, which emits token() when the name matches its
 * handler. CaptchaPages gives the pages to QML, and the two dialog functions share one coroutine
 * that returns the token. The script addresses sit in one process-wide setting, filled on first
 * use unless setSettings came first. CaptchaPicture works apart from all this, on image bytes
 * alone.
 */
#include "pages/login/captcha_views.h"

#include "common/panel/api_service.h"
#include "common/panel/panel_register_captcha.h"
#include "foundation/app_secrets.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>

CaptchaScriptSettings CaptchaScriptSettings::fromAppSecrets()
{
    CaptchaScriptSettings out;
    out.recaptchaScript = AppSecrets::text(QStringLiteral("recaptchaScriptUrl"));
    out.turnstileScript = AppSecrets::text(QStringLiteral("turnstileScriptUrl"));
    if (out.recaptchaScript.isEmpty())
        out.recaptchaScript = QStringLiteral("https://www.google.com/recaptcha/api.js");
    if (out.turnstileScript.isEmpty())
        out.turnstileScript = QStringLiteral("https://challenges.cloudflare.com/turnstile/v0/api.js");
    return out;
}

namespace CaptchaHtml {

QString scriptLiteral(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        // The HTML parser ends a script element at its closing tag even inside a string literal,
        // so the angle brackets go out as escapes. U+2028 and U+2029 count as line ends in older
        // JavaScript and would break the literal there.
        case '<':
        case '>':
        case '&':
        case '\'':
        case 0x2028:
        case 0x2029:
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// toHtmlEscaped leaves the single quote alone. The replace has to come after it, or the ampersand
// it adds would itself be escaped.
QString htmlAttribute(const QString &value) { return value.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")); }

namespace {

const char *const kCaptchaPageHead = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">";

// The bridge object: the web channel's "bridge", once the channel is up.
// Tokens that arrive before it are kept and handed over then.
QString captchaBridgeScript()
{
    // The channel's client script, written into the page (the page's own
    // origin could not load it from the application's resources).
    static const QString channelScript = []() {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QString text = QString::fromUtf8(file.readAll());
        // A closing script tag inside the library text would end the inline element early. Within
        // a JavaScript string the added backslash changes nothing, as \/ reads as a plain slash.
        text.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
        return text;
    }();
    // The library has to come first, since the second script uses QWebChannel. Its callback sends
    // the queued calls in the order they came, each in its own try, so one failure does not hold
    // back the rest. The token travels as a one-element array and arrives as args in callHandler.
    return QStringLiteral("<script>") + channelScript + QStringLiteral("</script>") + QStringLiteral(
        "<script>var hostBridge=null;var pendingCalls=[];"
        "function callHost(name,token){try{if(hostBridge){hostBridge.callHandler(name,[token]);}else{pendingCalls.push([name,token]);}}catch(e){}}"
        "try{new QWebChannel(qt.webChannelTransport,function(ch){hostBridge=ch.objects.bridge;"
        "pendingCalls.forEach(function(c){try{hostBridge.callHandler(c[0],[c[1]]);}catch(e){}});pendingCalls=[];});}catch(e){}"
        "</script>");
}

QString widgetPageStyle()
{
    return QStringLiteral("<style>html,body{background:transparent;margin:0;padding:8px;"
                          "font-family:-apple-system,system-ui,sans-serif;}</style>");
}

} // namespace

// Each arg call binds to the literal right before it, ahead of the + signs, so percent signs in
// the channel library are not taken for place markers. The callback is a global function because
// data-callback finds it by name.
std::optional<QString> panelRecaptchaV2Html(const QString &siteKey, const CaptchaScriptSettings &settings)
{
    const auto key = PanelCaptcha::usableSiteKey(siteKey);
    if (!key)
        return std::nullopt;
    return QString::fromLatin1(kCaptchaPageHead) + widgetPageStyle() + captchaBridgeScript() +
           QStringLiteral("<script src=\"%1\" async defer></script>").arg(htmlAttribute(settings.recaptchaScript)) +
           QStringLiteral("<script>function onRcOk(token){callHost(%1,token);}</script></head><body>")
               .arg(scriptLiteral(kRecaptchaHandler)) +
           QStringLiteral("<div class=\"g-recaptcha\" data-sitekey=\"%1\" data-callback=\"onRcOk\"></div></body></html>")
               .arg(htmlAttribute(*key));
}

std::optional<QString> panelRecaptchaV3Html(const QString &siteKey, const QString &action, const CaptchaScriptSettings &settings)
{
    const auto key = PanelCaptcha::usableSiteKey(siteKey);
    if (!key)
        return std::nullopt;
    QUrl script(settings.recaptchaScript);
    QUrlQuery query(script);
    // An address from the settings may already carry a render item; dropping it leaves one, with
    // this key. For example, api.js?render=explicit&hl=en becomes api.js?hl=en&render=KEY.
    query.removeAllQueryItems(QStringLiteral("render"));
    query.addQueryItem(QStringLiteral("render"), QString::fromLatin1(QUrl::toPercentEncoding(*key)));
    script.setQuery(query);
    // This page only defines runRecaptcha; the host has to call it to start the check. A rejected
    // execute ends in an empty function, so no token is handed over then. One arg call fills in
    // all three values, which keeps a %2 inside the key from being read as a marker.
    return QString::fromLatin1(kCaptchaPageHead) +
           QStringLiteral("<style>html,body{background:transparent;margin:0;padding:0;}</style>") + captchaBridgeScript() +
           QStringLiteral("<script src=\"%1\"></script>").arg(htmlAttribute(script.toString(QUrl::FullyEncoded))) +
           QStringLiteral("<script>function runRecaptcha(){try{grecaptcha.ready(function(){"
                          "grecaptcha.execute(%1,{action:%2}).then(function(token){callHost(%3,token);},function(){});});}catch(e){}}"
                          "</script></head><body></body></html>")
               .arg(scriptLiteral(*key), scriptLiteral(action.trimmed()), scriptLiteral(kRecaptchaHandler));
}

std::optional<QString> ppanelTurnstileHtml(const QString &siteKey, const CaptchaScriptSettings &settings)
{
    const auto key = PanelCaptcha::usableSiteKey(siteKey);
    if (!key)
        return std::nullopt;
    return QString::fromLatin1(kCaptchaPageHead) + widgetPageStyle() + captchaBridgeScript() +
           QStringLiteral("<script src=\"%1\" async defer></script>").arg(htmlAttribute(settings.turnstileScript)) +
           QStringLiteral("<script>function onTsOk(token){callHost(%1,token);}</script></head><body>")
               .arg(scriptLiteral(kTurnstileHandler)) +
           QStringLiteral("<div class=\"cf-turnstile\" data-sitekey=\"%1\" data-callback=\"onTsOk\"></div></body></html>")
               .arg(htmlAttribute(*key));
}

std::optional<QString> tokenFromArgs(const QVariantList &args)
{
    if (args.isEmpty() || !args.first().isValid() || args.first().isNull())
        return std::nullopt;
    const QString token = args.first().toString();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

} // namespace CaptchaHtml

// The name is compared before the arguments are looked at. Until handler is set it is empty, so
// calls under either token name are dropped.
void CaptchaBridge::callHandler(const QString &name, const QVariantList &args)
{
    if (name != m_handler)
        return;
    if (const auto value = CaptchaHtml::tokenFromArgs(args))
        emit token(*value);
}

namespace {

std::optional<CaptchaScriptSettings> &captchaSettingsOverride()
{
    static std::optional<CaptchaScriptSettings> settings;
    return settings;
}

} // namespace

void CaptchaPages::setSettings(CaptchaScriptSettings settings) { captchaSettingsOverride() = std::move(settings); }

CaptchaScriptSettings CaptchaPages::settings()
{
    if (!captchaSettingsOverride())
        captchaSettingsOverride() = CaptchaScriptSettings::fromAppSecrets();
    return *captchaSettingsOverride();
}

QString CaptchaPages::recaptchaV2(const QString &siteKey) const
{
    return CaptchaHtml::panelRecaptchaV2Html(siteKey, settings()).value_or(QString());
}

QString CaptchaPages::recaptchaV3(const QString &siteKey) const
{
    return CaptchaHtml::panelRecaptchaV3Html(siteKey, QStringLiteral("register"), settings()).value_or(QString());
}

QString CaptchaPages::turnstile(const QString &siteKey) const
{
    return CaptchaHtml::ppanelTurnstileHtml(siteKey, settings()).value_or(QString());
}

QUrl CaptchaPages::baseUrl() const
{
    const CaptchaScriptSettings current = settings();
    if (current.baseUrl.isValid())
        return current.baseUrl;
    QUrl origin(currentApiBaseUrl().value_or(QString()));
    // Text such as panel/api parses as a valid relative address with no host, so the host is
    // tested as well.
    if (!origin.isValid() || origin.host().isEmpty())
        origin = QUrl(current.turnstileScript);
    origin.setPath(QStringLiteral("/"));
    origin.setQuery(QString());
    origin.setFragment(QString());
    return origin;
}

QUrl CaptchaPages::webViewSource() const
{
    if (!webgate::host())
        return {};
    return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/CaptchaWebView.qml"));
}

bool CaptchaPages::usable(const QString &siteKey) const { return PanelCaptcha::isUsableSiteKey(siteKey); }

namespace {

QCoro::Task<std::optional<QString>> showCaptchaDialog(QObject *context, QString siteKey, QString kind)
{
    const auto key = PanelCaptcha::usableSiteKey(siteKey);
    if (!key)
        co_return std::nullopt;
    QVariantMap props{{QStringLiteral("siteKey"), *key}, {QStringLiteral("kind"), kind}};
    // The dialog holds the web view: the engine loads first.
    webgate::host();
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/CaptchaDialog.qml")), props);
    const std::optional<QString> token = co_await Dialogs::showCommonDialog<QString>(view, context, false);
    // A dialog closed with an empty text counts as cancelled, so a token returned from here is
    // never empty.
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

} // namespace

QCoro::Task<std::optional<QString>> showPpanelTurnstileDialog(QObject *context, QString siteKey)
{
    return showCaptchaDialog(context, std::move(siteKey), QStringLiteral("turnstile"));
}

QCoro::Task<std::optional<QString>> showPanelRecaptchaV3Dialog(QObject *context, QString siteKey)
{
    return showCaptchaDialog(context, std::move(siteKey), QStringLiteral("recaptchaV3"));
}

CaptchaPicture::CaptchaPicture(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void CaptchaPicture::setBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    // The image is decoded before the signal because bytesChanged also announces hasImage. Bytes
    // that cannot be decoded give a null image, so hasImage turns false and paint draws nothing.
    m_image = QImage::fromData(bytes);
    emit bytesChanged();
    update();
}

void CaptchaPicture::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // Covers the item, centred, cut at the longer side.
    const QSizeF target = size();
    // A 120x40 picture in a 60x60 item grows by 1.5 to 180x60 and starts at x = -60, so 60 units
    // are cut on each side.
    QSizeF scaled = QSizeF(m_image.size()).scaled(target, Qt::KeepAspectRatioByExpanding);
    const QRectF rect((target.width() - scaled.width()) / 2, (target.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, m_image);
}
