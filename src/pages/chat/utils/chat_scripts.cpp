/*
 * Builds the JavaScript that the chat views run, as templates whose @NAME@ placeholders are filled
 * with JSON literals or other script pieces. The bridge script gives the page
 * window.dravikChat.callHandler, and the other scripts report tokens, chat state and file requests
 * through it. The Crisp and Salesmartly scripts share the storage, saving and file-input pieces:
 * they restore the old state first, then start the saving loop. Chatwoot instead passes messages
 * to the widget and looks for a conversation token. Some results are complete scripts, while
 * others contain a bare return and must run as a function body.
 */
#include "pages/chat/utils/chat_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace chat::scripts {

namespace {

// JSON text made safe for script and HTML contexts; the characters replaced
// occur only inside strings of JSON text, so the value stays the same.
QString hardenJsonText(QString text)
{
    text.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    text.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    text.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

QString fillTemplate(QString text, const QList<std::pair<QString, QString>> &values)
{
    for (const auto &[name, value] : values)
        text.replace(name, value);
    return text;
}

} // namespace

QString jsonLiteral(const QJsonValue &value)
{
    // QJsonDocument takes only an object or an array at its top level, so a plain string or number
    // is wrapped in an array and the brackets are cut off again. For the text ab, the document is
    // ["ab"], six characters, and mid(1, 4) leaves "ab" with its quotes.
    QJsonArray wrapper;
    wrapper.append(value);
    QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    return hardenJsonText(text);
}

// A null QString comes out as an empty string literal, which is false in a JavaScript condition.
QString jsonLiteral(const QString &text) { return jsonLiteral(QJsonValue(text)); }

QString jsonLiteral(const TextPairs &pairs)
{
    // Written by hand because QJsonObject sorts its keys, while the order of the pairs must
    // survive here. The pairs b=1, a=2 give {"b":"1","a":"2"}, and an empty list gives {}.
    QStringList members;
    for (const auto &[key, value] : pairs)
        members.append(jsonLiteral(key) + QLatin1Char(':') + jsonLiteral(value));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Must run in the page's own script world at document start, since the later scripts look for
// window.dravikChat there. In a subframe, on another origin or on a second run it returns without
// defining anything.
QString bridgeScript(const QString &webChannelSource, const QString &expectedOrigin)
{
    // Calls made before the channel is up wait on nativeReady. If the transport is not there at
    // once, connect is tried one more time at DOMContentLoaded; should that fail too, the calls
    // stay pending. Each call gets its own number, and the native answer carries it back so that
    // answers may arrive in any order. An answer with an unknown number is ignored. The API object
    // is frozen and its property fixed, so page code cannot swap callHandler.
    static const QString shim = QStringLiteral(R"JS(
(function () {
  if (window !== window.top || window.dravikChat) return;
  if (location.origin !== @ORIGIN@) return;
  var pending = {}, seq = 0, resolveNative = null;
  var nativeReady = new Promise(function (resolve) { resolveNative = resolve; });
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') return false;
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var native = channel.objects.chatBridge;
      native.answered.connect(function (id, value) {
        var done = pending[id];
        if (done) { delete pending[id]; done(value); }
      });
      resolveNative(native);
    });
    return true;
  }
  if (!connect()) document.addEventListener('DOMContentLoaded', connect, { once: true });
  var api = {
    callHandler: function (name) {
      var args = Array.prototype.slice.call(arguments, 1);
      return nativeReady.then(function (native) {
        return new Promise(function (resolve) {
          var id = ++seq;
          pending[id] = resolve;
          native.call(id, String(name), args, location.origin);
        });
      });
    }
  };
  Object.defineProperty(window, 'dravikChat', { value: Object.freeze(api), writable: false, configurable: false });
})();
)JS");
    // The channel library comes first because the shim needs QWebChannel to be defined when it
    // connects.
    return webChannelSource + QLatin1Char('\n') + fillTemplate(shim, {{QStringLiteral("@ORIGIN@"), jsonLiteral(expectedOrigin)}});
}

// The script itself returns true at once; the real outcome arrives later as a '__evaluated' call
// with the arguments id, ok and value. Running body inside then turns a synchronous throw into a
// rejection, so it is reported as ok = false with the error's text. A body without a return value
// reports null. No report is sent when the page has no bridge.
QString asyncEvaluation(int id, const QString &body)
{
    static const QString wrapper = QStringLiteral(R"JS(
(function () {
  function report(ok, value) {
    if (window.dravikChat) window.dravikChat.callHandler('__evaluated', @ID@, ok, value === undefined ? null : value);
  }
  Promise.resolve().then(function () {
@BODY@
  }).then(function (value) { report(true, value); }, function (error) { report(false, String(error)); });
  return true;
})();
)JS");
    // The id is filled in before the body, so the text @ID@ inside a body stays untouched.
    return fillTemplate(wrapper, {{QStringLiteral("@ID@"), QString::number(id)}, {QStringLiteral("@BODY@"), body}});
}

// guard names a window property that marks the patch as done, so a second run cannot wrap the
// wrappers. Only requests whose body is FormData are changed; others pass through as they were.
QString uploadPatchScript(const QString &guard)
{
    // The proxy binds methods to the real request because the browser's XMLHttpRequest methods
    // reject a foreign receiver. Sharing the prototype keeps instanceof checks working. Setting
    // the header may throw, which must not stop the upload. For fetch, credentials: 'include' is
    // only a default: options are merged over it, so a caller's 'omit' stays 'omit'.
    static const QString script = QStringLiteral(R"JS(
(function () {
  var guard = @GUARD@;
  if (window[guard]) return;
  window[guard] = true;
  var RealXHR = window.XMLHttpRequest;
  if (RealXHR) {
    var Patched = function () {
      var real = new RealXHR();
      var realSend = real.send;
      real.send = function (body) {
        if (typeof FormData !== 'undefined' && body instanceof FormData) {
          try { real.setRequestHeader('X-Requested-With', 'XMLHttpRequest'); } catch (e) {}
        }
        return realSend.apply(real, arguments);
      };
      return new Proxy(real, {
        get: function (target, name) {
          var value = target[name];
          return typeof value === 'function' ? value.bind(target) : value;
        },
        set: function (target, name, value) { target[name] = value; return true; }
      });
    };
    Patched.prototype = RealXHR.prototype;
    window.XMLHttpRequest = Patched;
  }
  var realFetch = window.fetch;
  if (realFetch) {
    window.fetch = function (input, options) {
      if (options && typeof FormData !== 'undefined' && options.body instanceof FormData)
        options = Object.assign({ credentials: 'include' }, options);
      return realFetch.call(window, input, options);
    };
  }
})();
)JS");
    return fillTemplate(script, {{QStringLiteral("@GUARD@"), jsonLiteral(guard)}});
}

// The result is an expression, not a statement, so that callers can assign it to a variable.
// filterWord must be lower case: keys are lowered before the search but the word is not. With
// "crisp", a key such as "Crisp-Session" matches.
QString storageFunctions(const QString &filterWord)
{
    // restore writes only matching keys with string values, overwrites entries of the same name
    // and leaves the rest alone. An entry the storage refuses is skipped without losing the
    // others. capture produces the same localStorage and sessionStorage members that restore
    // reads, so a stored snapshot can be fed straight back.
    static const QString script = QStringLiteral(R"JS(
(function (word) {
  function matches(key) { return typeof key === 'string' && key.toLowerCase().indexOf(word) >= 0; }
  function restoreInto(storage, entries) {
    if (!storage || !entries || typeof entries !== 'object') return;
    Object.keys(entries).forEach(function (key) {
      var value = entries[key];
      if (matches(key) && typeof value === 'string') {
        try { storage.setItem(key, value); } catch (e) {}
      }
    });
  }
  function collect(storage) {
    var out = {};
    try {
      for (var i = 0; i < storage.length; i++) {
        var key = storage.key(i);
        if (!matches(key)) continue;
        var value = storage.getItem(key);
        out[key] = value === null || value === undefined ? '' : String(value);
      }
    } catch (e) {}
    return out;
  }
  return {
    restore: function (snapshot, local, session) {
      if (!snapshot || typeof snapshot !== 'object') return;
      restoreInto(local, snapshot.localStorage);
      restoreInto(session, snapshot.sessionStorage);
    },
    capture: function (local, session) {
      return { localStorage: collect(local), sessionStorage: collect(session), updatedAt: Date.now() };
    }
  };
})(@WORD@)
)JS");
    return fillTemplate(script, {{QStringLiteral("@WORD@"), jsonLiteral(filterWord)}});
}

// Contains bare returns, so it has to run as a function body, as in asyncEvaluation. A failure to
// reach the storage yields null instead of a rejection.
QString captureBody(const QString &filterWord, bool withCrispToken)
{
    static const QString body = QStringLiteral(R"JS(
  try {
    var store = @FUNCTIONS@;
    var state = store.capture(window.localStorage, window.sessionStorage);
    if (@CRISP@) state.crispTokenId = window.CRISP_TOKEN_ID || null;
    return state;
  } catch (e) { return null; }
)JS");
    return fillTemplate(body, {{QStringLiteral("@FUNCTIONS@"), storageFunctions(filterWord)},
                               {QStringLiteral("@CRISP@"), withCrispToken ? QStringLiteral("true") : QStringLiteral("false")}});
}

// Running this script only defines window.__dravikInstallFileInterceptor; nothing is intercepted
// until that function is called, and calling it twice has no further effect. walkAncestors makes
// the click listener also test the parents of the clicked node, up to the document.
QString fileInterceptorScript(bool walkAncestors)
{
    // File inputs are caught through click() calls, clicks on the input and clicks on a label with
    // a for attribute. The listeners run in the capture phase, before handlers deeper in the page,
    // and stop the event so that the browser's own chooser stays closed. The bytes come back as
    // base64 and become a File; a DataTransfer is used because input.files accepts only a
    // FileList. The change and input events tell the page about it. A cancelled or failed pick
    // leaves the input alone, and inProgress blocks another pick until 500 ms after either
    // outcome.
    static const QString script = QStringLiteral(R"JS(
(function () {
  var inProgress = false;
  var walk = @WALK@;
  function isFileInput(node) { return !!node && node.tagName === 'INPUT' && String(node.type).toLowerCase() === 'file'; }
  function findFileInput(node) {
    if (isFileInput(node)) return node;
    if (!walk) return null;
    while (node && node !== document) { if (isFileInput(node)) return node; node = node.parentNode; }
    return null;
  }
  function decode(base64) {
    var binary = atob(base64);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  function select(input) {
    if (inProgress) return;
    inProgress = true;
    var bridge = window.dravikChat;
    var picking = bridge ? bridge.callHandler('selectFile') : Promise.resolve(null);
    picking.then(function (result) {
      if (!result || result.success !== true || !result.fileData) return;
      var file = new File([decode(result.fileData)], result.fileName, { type: result.mimeType, lastModified: Date.now() });
      var list = new DataTransfer();
      list.items.add(file);
      try { input.files = list.files; } catch (e) {
        Object.defineProperty(input, 'files', { value: list.files, writable: false, configurable: true });
      }
      input.dispatchEvent(new Event('change', { bubbles: true }));
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }).catch(function (error) { console.error('file selection failed: ' + error); })
      .then(function () { setTimeout(function () { inProgress = false; }, 500); });
  }
  window.__dravikInstallFileInterceptor = function () {
    if (window.__dravikFileInterceptorSet) return;
    window.__dravikFileInterceptorSet = true;
    var realClick = HTMLInputElement.prototype.click;
    HTMLInputElement.prototype.click = function () {
      if (isFileInput(this)) { if (!inProgress) select(this); return; }
      return realClick.apply(this, arguments);
    };
    function stop(event) { event.preventDefault(); event.stopPropagation(); event.stopImmediatePropagation(); }
    document.addEventListener('click', function (event) {
      var input = findFileInput(event.target);
      if (!input) return;
      stop(event);
      if (!inProgress) select(input);
    }, true);
    document.addEventListener('click', function (event) {
      var label = event.target && event.target.closest ? event.target.closest('label[for]') : null;
      if (!label) return;
      var target = document.getElementById(label.getAttribute('for'));
      if (!isFileInput(target)) return;
      stop(event);
      if (!inProgress) select(target);
    }, true);
    var style = document.createElement('style');
    style.textContent = 'input[type="file"] { pointer-events: none !important; }';
    (document.head || document.documentElement).appendChild(style);
  };
})();
)JS");
    return fillTemplate(script, {{QStringLiteral("@WALK@"), walkAncestors ? QStringLiteral("true") : QStringLiteral("false")}});
}

namespace {

// Persisting from the page: every 10 s, when hidden, before unload and soon
// after any change of a matching storage entry (a view that is closed
// cannot answer a last capture, so changes are saved as they happen).
QString persistLoop(const QString &filterWord, bool withCrispToken)
{
    // A fragment for use inside a function, where its variables stay local. The real storage
    // method runs first, so the capture sees the new value. Changes at 0, 100 and 250 ms share one
    // save at about 300 ms, because a pending timer is not restarted. Storage.prototype covers
    // both local and session storage; changes made without setItem or removeItem, such as clear(),
    // wait for one of the other triggers.
    static const QString script = QStringLiteral(R"JS(
  var persistStore = @FUNCTIONS@;
  var persistNow = function () {
    try {
      var state = persistStore.capture(window.localStorage, window.sessionStorage);
      if (@CRISP@) state.crispTokenId = window.CRISP_TOKEN_ID || null;
      if (window.dravikChat) window.dravikChat.callHandler('persistChatState', state).catch(function () {});
    } catch (e) {}
  };
  var persistSoon = (function () {
    var pendingTimer = null;
    return function () {
      if (pendingTimer !== null) return;
      pendingTimer = setTimeout(function () { pendingTimer = null; persistNow(); }, 300);
    };
  })();
  setInterval(persistNow, 10000);
  document.addEventListener('visibilitychange', function () { if (document.hidden) persistNow(); });
  window.addEventListener('beforeunload', persistNow);
  ['setItem', 'removeItem'].forEach(function (name) {
    var real = Storage.prototype[name];
    Storage.prototype[name] = function (key) {
      var result = real.apply(this, arguments);
      if (typeof key === 'string' && key.toLowerCase().indexOf(@WORD@) >= 0) persistSoon();
      return result;
    };
  });
)JS");
    return fillTemplate(script, {{QStringLiteral("@FUNCTIONS@"), storageFunctions(filterWord)},
                                 {QStringLiteral("@WORD@"), jsonLiteral(filterWord)},
                                 {QStringLiteral("@CRISP@"), withCrispToken ? QStringLiteral("true") : QStringLiteral("false")}});
}

} // namespace

// The script's value is a promise that resolves to true once the loader has run and the listeners
// are set, and rejects when the set-up fails.
QString crispSetupScript(const CrispSetup &setup)
{
    // The stored entries and CRISP_TOKEN_ID must be in place before the loader is added, so that
    // Crisp can find the earlier conversation as it starts. A failed restore only warns, and the
    // chat then starts without the rest of that state. Empty name and email are not sent. Session
    // data turns from an object into pairs: {"plan":"A"} becomes [["plan","A"]]. Once
    // crispInitialized is true, another run in the same document skips restore and loader. The
    // file interceptor follows one second after success.
    static const QString script = QStringLiteral(R"JS(
(function () {
  window.CRISP_RUNTIME_CONFIG = { lock_maximized: true, cross_origin_cookies: true };
  var persistNow = function () {};
  function setUp(data) {
    if (window.crispInitialized === true) return Promise.resolve(true);
    try {
      var store = @FUNCTIONS@;
      store.restore(data.state_cache, window.localStorage, window.sessionStorage);
      if (data.state_cache && typeof data.state_cache.crispTokenId === 'string' && data.state_cache.crispTokenId !== '')
        window.CRISP_TOKEN_ID = data.state_cache.crispTokenId;
    } catch (e) { console.warn('chat state restore failed: ' + e); }
    window.$crisp = [];
    window.CRISP_WEBSITE_ID = data.webid;
    return new Promise(function (resolve, reject) {
      var loader = document.createElement('script');
      loader.src = @LOADER@;
      loader.async = true;
      loader.onload = resolve;
      loader.onerror = function () { reject(new Error('Crisp loader failed')); };
      document.head.appendChild(loader);
    }).then(function () {
      if (data.email) window.$crisp.push(['set', 'user:email', [data.email]]);
      if (data.name) window.$crisp.push(['set', 'user:nickname', [data.name]]);
      if (data.session_data) {
        var pairs = Object.keys(data.session_data).map(function (key) { return [key, data.session_data[key]]; });
        window.$crisp.push(['set', 'session:data', [pairs]]);
      }
      window.$crisp.push(['on', 'message:received', function (message) {
        if (message && message.content && window.dravikChat)
          window.dravikChat.callHandler('onAgentMessage', String(message.content)).catch(function () {});
        persistNow();
      }]);
@PERSIST@
      window.crispInitialized = true;
      if (window.dravikChat) window.dravikChat.callHandler('onLoad').catch(function () {});
      persistNow();
      return true;
    }).catch(function (error) { console.error('Crisp set-up failed: ' + error); return false; });
  }
@INTERCEPTOR@
  var data = { webid: @WEBID@, name: @NAME@, email: @EMAIL@, session_data: @SESSION@, state_cache: @STATE@ };
  return setUp(data).then(function (ok) {
    if (!ok) throw new Error('Crisp initialization failed');
    setTimeout(function () { if (window.__dravikInstallFileInterceptor) window.__dravikInstallFileInterceptor(); }, 1000);
    return true;
  }).catch(function (error) { console.error(String(error)); throw error; });
})();
)JS");
    // The replacement below searches for persistLoop's exact wording; if that line changes there,
    // the replace finds nothing and reports no error.
    QString persist = persistLoop(QStringLiteral("crisp"), true);
    // The loop's persistNow replaces the placeholder the listener above closes over.
    persist.replace(QStringLiteral("var persistNow = function () {"), QStringLiteral("persistNow = function () {"));
    return fillTemplate(script, {{QStringLiteral("@FUNCTIONS@"), storageFunctions(QStringLiteral("crisp"))},
                                 {QStringLiteral("@LOADER@"), jsonLiteral(setup.loaderUrl)},
                                 {QStringLiteral("@PERSIST@"), persist},
                                 {QStringLiteral("@INTERCEPTOR@"), fileInterceptorScript(false)},
                                 {QStringLiteral("@WEBID@"), jsonLiteral(setup.websiteId)},
                                 {QStringLiteral("@NAME@"), jsonLiteral(setup.nickname)},
                                 {QStringLiteral("@EMAIL@"), jsonLiteral(setup.email)},
                                 {QStringLiteral("@SESSION@"), jsonLiteral(setup.sessionData)},
                                 {QStringLiteral("@STATE@"), jsonLiteral(QJsonValue(setup.stateCache))}});
}

// Gives one postMessage statement per line: the user first, if there is an email, then the locale,
// then the attributes if there are any. chatwootBridgeScript runs the text once the widget reports
// that it has loaded.
QString chatwootUserScript(const std::optional<UserInfo> &user, const QString &locale, const TextPairs &attributes)
{
    // Messages are written member by member, in the protocol's order.
    QStringList lines;
    // An empty objectKey means no nested object. A locale message reads
    // chatwoot-widget:{"event":"set-locale","locale":"en"}.
    auto post = [&lines](const TextPairs &plain, const QString &objectKey, const TextPairs &object) {
        QStringList members;
        for (const auto &[key, value] : plain)
            members.append(jsonLiteral(key) + QLatin1Char(':') + jsonLiteral(value));
        if (!objectKey.isEmpty())
            members.append(jsonLiteral(objectKey) + QLatin1Char(':') + jsonLiteral(object));
        const QString text = QStringLiteral("chatwoot-widget:{") + members.join(QLatin1Char(',')) + QLatin1Char('}');
        // The finished message is encoded a second time, now as a JavaScript string, so its inner
        // quotes arrive intact.
        lines.append(QStringLiteral("window.postMessage(") + jsonLiteral(text) + QStringLiteral(", '*');"));
    };
    if (user && !user->email.isEmpty()) {
        // The display name is what stands before the first @; an email without one is used whole.
        const qsizetype at = user->email.indexOf(QLatin1Char('@'));
        const QString name = at >= 0 ? user->email.left(at) : user->email;
        post({{QStringLiteral("event"), QStringLiteral("set-user")}, {QStringLiteral("identifier"), user->email}}, QStringLiteral("user"),
             {{QStringLiteral("name"), name}, {QStringLiteral("email"), user->email}});
    }
    post({{QStringLiteral("event"), QStringLiteral("set-locale")}, {QStringLiteral("locale"), locale}}, QString(), {});
    if (!attributes.isEmpty())
        post({{QStringLiteral("event"), QStringLiteral("set-custom-attributes")}}, QStringLiteral("customAttributes"), attributes);
    return lines.join(QLatin1Char('\n'));
}

// Waits for the widget's 'loaded' event, passes its authToken to the native side and runs
// userScript once, 200 ms later. Later 'loaded' events are ignored, token included.
QString chatwootBridgeScript(const QString &userScript, const QString &chatOrigin)
{
    // Messages arrive by two ways, ReactNativeWebView.postMessage and window message events; the
    // latter count only from this same window and the chat's origin. The prefix 'chatwoot-widget:'
    // is 16 characters long, hence substring(16). The user script's own messages also reach this
    // listener, but have no effect because their event is not 'loaded'. The indirect eval runs the
    // script in global scope. Text that is not JSON is dropped by the catch.
    static const QString script = QStringLiteral(R"JS(
(function () {
  if (window._chatwootBridgeInstalled) return;
  window._chatwootBridgeInstalled = true;
  var userScript = @USER@;
  var chatOrigin = @ORIGIN@;
  var userScriptRun = false;
  function handlePayload(text) {
    try {
      var payload = JSON.parse(text);
      if (!payload || payload.event !== 'loaded' || userScriptRun) return;
      if (payload.config && payload.config.authToken && window.dravikChat)
        window.dravikChat.callHandler('persistConversationToken', String(payload.config.authToken)).catch(function () {});
      userScriptRun = true;
      setTimeout(function () {
        try { (0, eval)(userScript); } catch (e) { console.error('user script failed: ' + e); }
      }, 200);
    } catch (e) {}
  }
  function asText(data) { return typeof data === 'string' ? data : JSON.stringify(data); }
  function stripPrefix(text) { return text.indexOf('chatwoot-widget:') === 0 ? text.substring(16) : text; }
  window.ReactNativeWebView = { postMessage: function (data) { handlePayload(stripPrefix(asText(data))); } };
  window.addEventListener('message', function (event) {
    if (!event || event.data === undefined || event.data === null) return;
    if (event.origin !== chatOrigin || event.source !== window) return;
    var text = stripPrefix(asText(event.data));
    if (text.indexOf('"event"') >= 0) handlePayload(text);
  });
})();
)JS");
    return fillTemplate(script, {{QStringLiteral("@USER@"), jsonLiteral(userScript)}, {QStringLiteral("@ORIGIN@"), jsonLiteral(chatOrigin)}});
}

QString chatwootHarvestBody()
{
    // Sources are tried in order: the address's query, the cookie, two known storage keys, then
    // storage keys containing 'conversation'. The first value of 8 to 512 characters after
    // trimming wins, so a 5-character value in the query falls through to the cookie. Each source
    // has its own try, so a malformed cookie does not prevent the storage lookups. The token goes
    // to the same handler that the bridge script uses and is also returned, or null when none
    // fits.
    return QStringLiteral(R"JS(
  function candidate(value) {
    if (typeof value !== 'string') return null;
    var token = value.trim();
    return token.length >= 8 && token.length <= 512 ? token : null;
  }
  var found = null;
  try { found = candidate(new URL(location.href).searchParams.get('cw_conversation')); } catch (e) {}
  if (!found) {
    try {
      document.cookie.split(';').forEach(function (part) {
        if (found) return;
        var item = part.trim();
        var at = item.indexOf('=');
        if (at < 0 || item.substring(0, at) !== 'cw_conversation') return;
        var value = item.substring(at + 1);
        if (value === '') return;
        found = candidate(decodeURIComponent(value));
      });
    } catch (e) {}
  }
  if (!found) { try { found = candidate(localStorage.getItem('cw_conversation')); } catch (e) {} }
  if (!found) { try { found = candidate(localStorage.getItem('chatwoot_conversation')); } catch (e) {} }
  if (!found) {
    try {
      for (var i = 0; i < localStorage.length && !found; i++) {
        var key = localStorage.key(i);
        if (key && key.indexOf('conversation') >= 0) found = candidate(localStorage.getItem(key));
      }
    } catch (e) {}
  }
  if (found && window.dravikChat) window.dravikChat.callHandler('persistConversationToken', found).catch(function () {});
  return found;
)JS");
}

QString chatwootDocumentStartScript()
{
    // Gives early page code a postMessage it can call without an error. Messages sent to this stub
    // are dropped until chatwootBridgeScript puts its own object in its place.
    return QStringLiteral("if (!window.ReactNativeWebView) { window.ReactNativeWebView = { postMessage: function () {} }; }");
}

// Must run as a function body because it ends in a bare return. The snapshot has the shape that
// capture produces; an empty object restores nothing.
QString salesmartlyInjectionScript(const QJsonObject &snapshot)
{
    // Restoring comes before the saving loop and its first persistNow, so the first save already
    // includes the restored entries instead of replacing the stored state with an empty one. The
    // interceptor's installation waits 1.5 seconds, while the flag after it is set at once.
    static const QString script = QStringLiteral(R"JS(
  var saved = @SNAPSHOT@;
  var store = @FUNCTIONS@;
  store.restore(saved, window.localStorage, window.sessionStorage);
@PERSIST@
@INTERCEPTOR@
  setTimeout(function () { if (window.__dravikInstallFileInterceptor) window.__dravikInstallFileInterceptor(); }, 1500);
  window._salesmartlyFileInterceptorInstalled = true;
  if (window.dravikChat) window.dravikChat.callHandler('onLoad').catch(function () {});
  persistNow();
  return true;
)JS");
    // Restoring and saving use the same word, "sales"; if the two differed, saved entries could be
    // filtered out on the next opening.
    return fillTemplate(script, {{QStringLiteral("@SNAPSHOT@"), jsonLiteral(QJsonValue(snapshot))},
                                 {QStringLiteral("@FUNCTIONS@"), storageFunctions(QStringLiteral("sales"))},
                                 {QStringLiteral("@PERSIST@"), persistLoop(QStringLiteral("sales"), false)},
                                 {QStringLiteral("@INTERCEPTOR@"), fileInterceptorScript(true)}});
}

} // namespace chat::scripts
