// Stand-ins of the captcha providers' client scripts: each hands a fixed
// token to the page's callback, as a solved check would (never for a site key
// starting with "unsolved", which waits like a check the user leaves). Fixture
// "captchaTokens": {"recaptcha": "...", "turnstile": "..."} replaces the
// tokens ("sim-recaptcha-token", "sim-turnstile-token").
//
//   GET /recaptcha/api.js[?render=<key>]   v2 widgets (class "g-recaptcha") and
//                                          grecaptcha.ready / execute for v3
//   GET /turnstile/v0/api.js               widgets of class "cf-turnstile"
#include "panel_sim.h"

namespace panelsim {

namespace {

QByteArray captchaStubToken(const PanelSim &sim, const char *kind, const char *fallback)
{
    const Json tokens = sim.fixtureValue("captchaTokens");
    if (tokens.is_object() && tokens.contains(kind) && tokens[kind].is_string())
        return QByteArray::fromStdString(tokens[kind].get<std::string>());
    return QByteArray(fallback);
}

// A JSON string literal of the token (the token is fixture text).
QByteArray captchaStubLiteral(const QByteArray &token) { return QByteArray::fromStdString(Json(token.toStdString()).dump()); }

// Calls window[<data-callback>](token) for every element of the class.
QByteArray captchaWidgetScript(const char *className, const QByteArray &token)
{
    return QByteArray("(function(){function solve(){var els=document.getElementsByClassName('") + className +
           QByteArray("');for(var i=0;i<els.length;i++){var cb=els[i].getAttribute('data-callback');"
                      "if((els[i].getAttribute('data-sitekey')||'').indexOf('unsolved')===0){continue;}"
                      "if(cb&&typeof window[cb]==='function'){window[cb](") +
           captchaStubLiteral(token) +
           QByteArray(");}}}if(document.readyState==='loading'){document.addEventListener('DOMContentLoaded',solve);}"
                      "else{setTimeout(solve,0);}})();\n");
}

} // namespace

void addCaptchaStubRoutes(PanelSim &sim)
{
    sim.route("GET", QStringLiteral("/recaptcha/api.js"), [&sim](const Request &) {
        const QByteArray token = captchaStubToken(sim, "recaptcha", "sim-recaptcha-token");
        QByteArray script = captchaWidgetScript("g-recaptcha", token);
        script += QByteArray("window.grecaptcha={ready:function(f){setTimeout(f,0);},execute:function(key,opts){"
                             "return Promise.resolve(") +
                  captchaStubLiteral(token) + QByteArray(");}};\n");
        return Reply::text(script, 200, "application/javascript");
    });
    sim.route("GET", QStringLiteral("/turnstile/v0/api.js"), [&sim](const Request &) {
        return Reply::text(captchaWidgetScript("cf-turnstile", captchaStubToken(sim, "turnstile", "sim-turnstile-token")), 200,
                           "application/javascript");
    });
}

} // namespace panelsim
