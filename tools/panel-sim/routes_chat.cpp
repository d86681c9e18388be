// Stand-ins of the customer-service chat services, under "/chat/":
//   /chat/crisp/chat/embed/   the Crisp embed page
//   /chat/crisp-client/l.js   the Crisp loader: takes the "$crisp" commands
//                             (window.__crispCommands), keeps its session in
//                             local storage ("crisp-client/session/<id>") and
//                             lets a test speak as the agent (__crispAgentSays)
//   /chat/chatwoot/widget     the Chatwoot widget (also at /widget): keeps its conversation
//                             token (query, cookie and local storage
//                             "cw_conversation"), announces "loaded" with it
//                             and records the messages it gets (__received)
//   /chat/salesmartly/        the Salesmartly page: "sales…" storage entries
//                             and a file input (what it received: __files)
//   /chat/foreign             a page of another site that, framed in a chat,
//                             tries the chat's channel and page protocol
// With the fixture text "chatFrame", each chat page frames that address; what
// the framed page managed it reports to the chat page (window.__foreignReport).
#include "panel_sim.h"

namespace panelsim {

namespace {

// The agent, user and note classes are the values that the scripts pass as the first argument of
// line(); a new kind of message needs a rule here as well.
const char *const kChatStyle = R"CSS(
  body { margin: 0; font-family: sans-serif; background: #ffffff; color: #1d1b20; }
  header { background: #1972f5; color: white; padding: 14px 16px; font-size: 16px; font-weight: 600; }
  header small { display: block; font-weight: 400; opacity: 0.85; font-size: 12px; margin-top: 2px; }
  #log { padding: 12px 16px; display: flex; flex-direction: column; gap: 8px; }
  .msg { max-width: 80%; padding: 8px 12px; border-radius: 14px; font-size: 14px; line-height: 1.35; }
  .agent { background: #eef1f6; align-self: flex-start; }
  .user { background: #1972f5; color: white; align-self: flex-end; }
  .note { color: #6b6b73; font-size: 12px; align-self: center; }
  footer { position: fixed; bottom: 0; left: 0; right: 0; border-top: 1px solid #e3e3e8; padding: 10px 16px; background: white;
           display: flex; gap: 8px; align-items: center; }
  footer .box { flex: 1; border: 1px solid #d0d0d8; border-radius: 18px; padding: 8px 12px; color: #8a8a94; font-size: 14px; }
  footer label { border: 1px solid #d0d0d8; border-radius: 50%; width: 34px; height: 34px; display: flex; align-items: center;
                 justify-content: center; color: #1972f5; cursor: pointer; }
  iframe { width: 100%; height: 80px; border: 0; }
)CSS";

// Placed in the page's head, before the log element exists, so line() looks the element up on each
// call. Text is set as textContent, which shows markup as plain characters. The listener cuts off
// the 15 characters of "foreign-report:" and keeps the rest; a later report overwrites an earlier
// one.
const char *const kChatHelpers = R"JS(
  function line(who, text) {
    var log = document.getElementById('log');
    var item = document.createElement('div');
    item.className = 'msg ' + who;
    item.textContent = text;
    log.appendChild(item);
  }
  window.addEventListener('message', function (event) {
    if (typeof event.data === 'string' && event.data.indexOf('foreign-report:') === 0)
      window.__foreignReport = event.data.substring(15);
  });
)JS";

// Builds the frame common to the chat pages. Title, subtitle and script go in unescaped, so
// callers must pass fixed text of their own and not request data.
QByteArray chatPage(const PanelSim &sim, const QByteArray &title, const QByteArray &subtitle, const QByteArray &script)
{
    // Read on each request, so a test can change the fixture between two page loads. A missing or
    // non-text value gives a page without a frame. The address is escaped because it sits in a
    // quoted attribute: "?a=1&b=2" is written with "&amp;" and the browser turns it back.
    const Json frame = sim.fixtureValue("chatFrame");
    const QByteArray framed = frame.is_string()
                                ? "<iframe src=\"" + QString::fromStdString(frame.get<std::string>()).toHtmlEscaped().toUtf8() + "\"></iframe>"
                                : QByteArray();
    // The order matters: the helpers stand in the head so that line() is defined, and the page's
    // own script comes last, when the log and the file input it looks up already exist.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + title + "</title><style>" + kChatStyle + "</style><script>" + kChatHelpers + "</script></head><body>"
           "<header>" + title + "<small>" + subtitle + "</small></header><div id=\"log\"></div>"
           "<footer><label for=\"file\">+</label><input type=\"file\" id=\"file\" style=\"display:none\">"
           "<div class=\"box\">Type a message…</div></footer>" + framed +
           "<script>" + script + "</script></body></html>";
}

Reply html(const QByteArray &body) { return Reply::text(body, 200, "text/html; charset=utf-8"); }

// Needs the file input and line() from chatPage(). Only the first chosen file is recorded, by
// name, size and type; its content is neither read nor sent. A cancelled choice leaves no file and
// is ignored.
const char *const kFileEcho = R"JS(
  window.__files = [];
  document.getElementById('file').addEventListener('change', function (event) {
    var file = event.target.files[0];
    if (!file) return;
    window.__files.push({ name: file.name, size: file.size, type: file.type });
    line('user', 'Sent ' + file.name + ' (' + file.size + ' bytes)');
  });
)JS";

// The hosting page must have set CRISP_WEBSITE_ID and must provide line(). Commands queued in the
// $crisp array before loading are replayed in order, after the array has been swapped for an
// object whose push() handles a command at once. A second 'on' for the same event replaces the
// first listener. The session is stored per website id, so another id starts a new conversation.
const char *const kCrispLoader = R"JS(
(function () {
  var key = 'crisp-client/session/' + window.CRISP_WEBSITE_ID;
  var session = localStorage.getItem(key);
  var resumed = !!session;
  if (!session) {
    session = 'session_' + Math.random().toString(36).slice(2, 12);
    localStorage.setItem(key, session);
  }
  var listeners = {};
  window.__crispCommands = [];
  function handle(command) {
    window.__crispCommands.push(command);
    if (command[0] === 'on') listeners[command[1]] = command[2];
    if (command[0] === 'set' && command[1] === 'user:email') line('note', 'Signed in as ' + command[2][0]);
  }
  var queued = Array.isArray(window.$crisp) ? window.$crisp : [];
  window.$crisp = { push: handle };
  queued.forEach(handle);
  window.__crispAgentSays = function (text) {
    line('agent', text);
    if (listeners['message:received']) listeners['message:received']({ content: text });
  };
  line('agent', resumed ? 'Welcome back! Your earlier conversation continues.' : 'Hello! How can we help you today?');
})();
)JS";

// A token in the query wins over the stored one, and a new one is made only when both are missing;
// the result is written back, so the next load resumes. Messages count only with the 16-character
// prefix "chatwoot-widget:". The "loaded" notice repeats every 300 ms until a set-locale message
// arrives, so a host that starts listening late still gets it. The host has to supply
// window.ReactNativeWebView.
const char *const kChatwootWidget = R"JS(
  var params = new URLSearchParams(location.search);
  var token = params.get('cw_conversation') || localStorage.getItem('cw_conversation');
  var resumed = !!token;
  if (!token) token = 'cwconv_' + Math.random().toString(36).slice(2, 14);
  localStorage.setItem('cw_conversation', token);
  document.cookie = 'cw_conversation=' + encodeURIComponent(token) + '; path=/';
  window.__received = [];
  window.addEventListener('message', function (event) {
    if (typeof event.data !== 'string' || event.data.indexOf('chatwoot-widget:') !== 0) return;
    var message = JSON.parse(event.data.substring(16));
    window.__received.push(message);
    if (message.event === 'set-user') line('note', 'Signed in as ' + message.identifier);
    if (message.event === 'set-locale') line('note', 'Language: ' + message.locale);
  });
  line('agent', resumed ? 'Welcome back! Your earlier conversation continues.' : 'Hi there! Ask us anything.');
  var announce = setInterval(function () {
    var located = window.__received.some(function (m) { return m.event === 'set-locale'; });
    if (located) { clearInterval(announce); return; }
    window.ReactNativeWebView.postMessage('chatwoot-widget:' + JSON.stringify({ event: 'loaded', config: { authToken: token } }));
  }, 300);
)JS";

// Writes to both storages: the visitor entry in local storage outlives the session and decides the
// greeting, while the tab entry lasts only as long as the tab.
const char *const kSalesmartlyPage = R"JS(
  var visitor = localStorage.getItem('sales_visitor');
  var resumed = !!visitor;
  if (!visitor) {
    visitor = 'visitor_' + Math.random().toString(36).slice(2, 12);
    localStorage.setItem('sales_visitor', visitor);
  }
  sessionStorage.setItem('sales_tab', 'open');
  line('agent', resumed ? 'Welcome back! Your earlier conversation continues.' : 'Welcome! An agent will be with you shortly.');
)JS";

// Each attempt has its own try block, so one that throws does not stop the next. Reading a
// property of a top window from another origin throws, which leaves that entry out. The report
// lists what was tried without an exception on the way, for example
// "foreign-report:transport,message", and not whether the chat acted on it.
const char *const kForeignPage = R"JS(
  window.__attempts = [];
  try {
    if (typeof qt !== 'undefined' && qt.webChannelTransport) {
      window.__attempts.push('transport');
      qt.webChannelTransport.send(JSON.stringify({ type: 6, id: 1 }));
    }
  } catch (e) {}
  try {
    window.top.postMessage('chatwoot-widget:' + JSON.stringify({ event: 'loaded', config: { authToken: 'foreign-frame-token' } }), '*');
    window.__attempts.push('message');
  } catch (e) {}
  try { if (window.top.dravikChat) window.__attempts.push('bridge-visible'); } catch (e) {}
  window.top.postMessage('foreign-report:' + window.__attempts.join(','), '*');
)JS";

} // namespace

void addChatRoutes(PanelSim &sim)
{
    // An exact route, so the trailing slash is part of the path and a request without it gets the
    // 404.
    sim.route("GET", QStringLiteral("/chat/crisp/chat/embed/"), [&sim](const Request &) {
        return html(chatPage(sim, "Support", "We reply within a few minutes", kFileEcho));
    });
    // Served as a bare script, without the page around it; whoever loads it brings the log element
    // and line().
    sim.route("GET", QStringLiteral("/chat/crisp-client/l.js"), [](const Request &) {
        return Reply::text(kCrispLoader, 200, "application/javascript; charset=utf-8");
    });
    // The widget under an installation's base address of its own and at the root.
    for (const QString &path : {QStringLiteral("/chat/chatwoot/widget"), QStringLiteral("/widget")})
        sim.route("GET", path, [&sim](const Request &) {
            // The route ignores the query; the conversation token in it is read by the widget's
            // script in the browser.
            return html(chatPage(sim, "Customer support", "Typically replies in minutes", kChatwootWidget));
        });
    sim.route("GET", QStringLiteral("/chat/salesmartly/"), [&sim](const Request &) {
        // Both scripts end up in one script element and run in this order.
        return html(chatPage(sim, "Live chat", "Online", QByteArray(kSalesmartlyPage) + kFileEcho));
    });
    sim.route("GET", QStringLiteral("/chat/foreign"), [](const Request &) {
        // Built without chatPage(), so it never contains the "chatFrame" frame; otherwise it would
        // frame itself when the fixture points here.
        return html("<!doctype html><html><body><p>Another site</p><script>" + QByteArray(kForeignPage) + "</script></body></html>");
    });
}

} // namespace panelsim
