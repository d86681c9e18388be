/*
 * Runs web chats inside the app: a shared controller handles the view, the script bridge, retries
 * and stored state, and three providers decide what loads and when it counts as loaded. start()
 * leads to an address and a ready view, attachView() installs the scripts and begins the load, and
 * load results, page calls and script answers then move the load state. Asking for a new view
 * forgets the old one with its pending evaluations. After dispose() the bridge lets through
 * nothing but answers to evaluations.
 */
#include "pages/chat/chat_controller.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "pages/chat/utils/chat_scripts.h"
#include "pagekit/panelkit/app_seams.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/web_navigation.h"
#include "pagekit/webgate/web_gate.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtDebug>

namespace {

constexpr auto kMobileUserAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 "
                                  "(KHTML, like Gecko) Version/14.0 Mobile/15E148 Safari/604.1";

QString webChannelSource()
{
    // Read from the resources on first use and kept for the whole run. If the file can't be
    // opened, the empty text is kept as well.
    static const QString source = []() {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

// The arguments are taken by value because the coroutine outlives the call that started it. The
// controller may be deleted while the user decides, hence the QPointer; one that is disposed but
// still alive answers with a refusal. permissionRequested has already checked that confirmMedia is
// set.
QCoro::Task<> decidePermission(QPointer<ChatController> self, QUrl origin, int feature)
{
    const bool granted = co_await ChatServices::current().confirmMedia(chat::originOf(origin));
    if (self)
        emit self->permissionDecided(origin, feature, granted && !self->disposed());
}

} // namespace

// ---- ChatBridge ----

void ChatBridge::call(int id, const QString &name, const QVariantList &args, const QString &origin)
{
    // Until attachView has set a handler, calls from the page are dropped without an answer.
    if (m_handler)
        m_handler(id, name, args, origin);
}

// ---- ChatController ----

ChatController::ChatController(QString consolePrefix, QObject *parent) : QObject(parent), m_consolePrefix(std::move(consolePrefix)) {}

ChatController::~ChatController() = default;

QObject *ChatController::profile()
{
    // Made on first use and then shared by every later view of this controller. Without a web
    // engine host the result is null and nothing is remembered, so a later call tries again.
    if (!m_profile) {
        WebEngineHost *host = webgate::host();
        if (!host)
            return nullptr;
        // Off the record; only the secure preferences keep a chat.
        WebProfileSetup setup;
        if (kind() == QLatin1String("crisp"))
            setup.crispScheme = true;
        else
            setup.userAgent = QString::fromLatin1(kMobileUserAgent);
        m_profile = host->createProfile(setup, this);
    }
    return m_profile;
}

void ChatController::installScripts()
{
    QObject *target = profile();
    // The scripts belong to the profile, which outlives a single view, so a second attach must not
    // add them again. The flag is set only once a profile exists; an attach without one leaves the
    // installation to a later attach.
    if (!target || m_scriptsInstalled)
        return;
    m_scriptsInstalled = true;
    QList<WebDocumentScript> scripts;
    scripts.append({QStringLiteral("chat-bridge"), chat::scripts::bridgeScript(webChannelSource(), chatOrigin())});
    int index = 0;
    for (const QString &source : documentStartScripts())
        scripts.append({QStringLiteral("chat-start-%1").arg(++index), source});
    for (const QString &name : webgate::host()->addDocumentScripts(target, scripts))
        debugLine(QStringLiteral("chat script not installed: ") + name);
}

void ChatController::attachView(QObject *view, ChatBridge *bridge)
{
    if (m_disposed || !view)
        return;
    m_view = view;
    m_bridge = bridge;
    if (bridge) {
        QPointer<ChatController> self(this);
        bridge->setHandler([self](int id, const QString &name, const QVariantList &args, const QString &origin) {
            // After closing only a last evaluation's answer still counts.
            if (!self || !self->m_view || (self->m_disposed && name != QLatin1String("__evaluated")))
                return;
            // Only the chat's own main frame: the document's claimed origin
            // and the view's address both have to be the chat's.
            const QString expected = self->chatOrigin();
            if (origin != expected || chat::originOf(self->m_view->property("url").toUrl()) != expected)
                return;
            if (name == QLatin1String("__evaluated")) {
                if (args.size() < 3)
                    return;
                // take() removes the entry, so a callback runs at most once. An id that is
                // unknown, or was cleared by newView(), yields an empty function and is ignored.
                const Evaluated then = self->m_evaluations.take(args.at(0).toInt());
                if (then)
                    then(args.at(1).toBool(), args.at(2));
                return;
            }
            self->handleCall(id, name, args);
        });
    }
    // Setting the url begins the load, so the handler and the document-start scripts have to be in
    // place before it. A script added later would miss the first page.
    installScripts();
    view->setProperty("url", m_address);
}

// Two addresses without an origin would compare equal, which is why an empty origin is ruled out
// separately.
void ChatController::viewUrlChanged(const QUrl &url)
{
    // Only the chat's own pages say anything about its state.
    if (!m_disposed && webOriginOf(url) == webOriginOf(m_address) && !webOriginOf(url).isEmpty())
        urlSeen(url);
}

// True only when the view itself may follow the address. A link meant for outside is handed to the
// external opener, and the view is still told no; without an opener the click has no effect.
bool ChatController::allowNavigation(const QUrl &url, bool mainFrame)
{
    if (m_disposed)
        return false;
    switch (webNavigationFor(url, mainFrame, webOriginOf(m_address))) {
    case WebNavigation::follow: return true;
    case WebNavigation::openOutside:
        if (const auto &open = ChatServices::current().openExternally)
            open(url);
        return false;
    case WebNavigation::refuse: break;
    }
    return false;
}

// No chat origin is passed to the decision, and anything not refused goes to the external opener,
// so a new window never turns into a second view in the app.
void ChatController::newWindowRequested(const QUrl &url)
{
    if (m_disposed || webNavigationFor(url, true) == WebNavigation::refuse)
        return;
    if (const auto &open = ChatServices::current().openExternally)
        open(url);
}

void ChatController::loadStarted() {}

// Crisp's prefix ends with an open bracket that the level completes: level 2 gives "🌐 WebView
// Console [2]: " before the message. The other prefixes are complete as they stand.
void ChatController::consoleMessage(int level, const QString &message)
{
    if (kind() == QLatin1String("crisp"))
        debugLine(m_consolePrefix + QString::number(level) + QStringLiteral("]: ") + message);
    else
        debugLine(m_consolePrefix + message);
}

void ChatController::permissionRequested(const QUrl &origin, int feature, bool media)
{
    const ChatServices &services = ChatServices::current();
    // A refusal is signalled at once, so the request doesn't stay open. The test for confirmMedia
    // also guards the coroutine, which calls it unchecked.
    if (!media || m_disposed || chat::originOf(origin) != chatOrigin() || !services.confirmMedia) {
        emit permissionDecided(origin, feature, false);
        return;
    }
    fireAndForget(decidePermission(QPointer<ChatController>(this), origin, feature), QStringLiteral("chat permission"));
}

// A missing picker and a cancelled dialog look the same to the caller: an empty string.
QString ChatController::pickForDialog()
{
    const ChatServices &services = ChatServices::current();
    if (!services.filePicker)
        return {};
    const std::optional<QString> path = services.filePicker->pickFile(chat::pickableExtensions());
    return path.value_or(QString());
}

void ChatController::dispose()
{
    if (m_disposed)
        return;
    // The flag goes up first, so callbacks that test disposed() do nothing from here on. Deletion
    // waits for the event loop, and stopping the timer keeps a retry from firing in between.
    m_disposed = true;
    stopRetryTimer();
    // The controller owns the view's profile: it goes once the view has gone.
    deleteLater();
}

// The answer comes back through the bridge as a call named "__evaluated" whose arguments are the
// id, whether the script succeeded, and the value or error text. Without a view, or when newView()
// comes first, the callback is never run, so nothing may depend on it for cleanup.
void ChatController::evaluateAsync(const QString &body, Evaluated then)
{
    if (!m_view)
        return;
    // Ids keep counting across views, so a late answer from an old page can't be taken for that of
    // a newer evaluation.
    const int id = ++m_nextEvaluation;
    m_evaluations.insert(id, std::move(then));
    runScript(chat::scripts::asyncEvaluation(id, body));
}

void ChatController::runScript(const QString &script)
{
    // The method is looked up by name at run time, so renaming it on the view's side would not
    // show up when compiling.
    if (m_view)
        QMetaObject::invokeMethod(m_view, "runJavaScript", Q_ARG(QString, script));
}

void ChatController::setLoadState(LoadState state, const QString &error)
{
    m_loadState = state;
    m_errorText = error;
    emit stateChanged();
}

void ChatController::setAddress(const QUrl &address)
{
    m_address = address;
    emit stateChanged();
}

void ChatController::setViewReady(bool ready)
{
    m_viewReady = ready;
    emit stateChanged();
}

void ChatController::newView()
{
    // Until the next attachView there is no view: page calls are ignored, scripts are not run and
    // load results are skipped. Callbacks of pending evaluations are dropped without being called.
    m_view = nullptr;
    m_evaluations.clear();
    ++m_viewGeneration;
    emit stateChanged();
}

void ChatController::setRetryCount(int count)
{
    m_retryCount = count;
    emit stateChanged();
}

void ChatController::startRetryTimer(qint64 ms, std::function<void()> fire)
{
    // At most one retry is pending; starting another replaces it.
    stopRetryTimer();
    m_retryTimer = Clock::instance().createTimer(this);
    m_retryTimer->setSingleShot(true);
    // With the controller as context, the connection ends when it is destroyed, which is what lets
    // callers capture a plain this in fire.
    connect(m_retryTimer.get(), &Timer::timeout, this, [this, fire = std::move(fire)]() {
        if (m_disposed)
            return;
        fire();
    });
    m_retryTimer->start(ms);
}

void ChatController::stopRetryTimer()
{
    if (m_retryTimer) {
        m_retryTimer->stop();
        // This can be reached while the timer's own timeout is still being handled, and deleting
        // it on the spot would destroy the lambda that is running. release() empties the pointer
        // first, so the next start finds no timer.
        m_retryTimer.release()->deleteLater();
    }
}

void ChatController::reloadView()
{
    // A failed navigation leaves nothing to reload: the address loads anew.
    if (m_view)
        m_view->setProperty("url", m_address);
}

void ChatController::readCachedState(const QString &key)
{
    // Cleared first, so a missing, empty or malformed entry leaves no state at all instead of an
    // earlier one. Only a JSON object counts: "[]" or "3" parses but is ignored.
    m_cachedState.reset();
    const ChatServices &services = ChatServices::current();
    if (!services.readSecure)
        return;
    const std::optional<QString> stored = services.readSecure(key);
    if (!stored || stored->isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        m_cachedState = document.object();
}

void ChatController::storeState(const QString &key, const QVariant &value)
{
    // A capture that yields null or plain text is not written, so the snapshot stored before
    // stays.
    if (value.typeId() != QMetaType::QVariantMap)
        return;
    const ChatServices &services = ChatServices::current();
    if (!services.writeSecure)
        return;
    const QJsonObject snapshot = QJsonObject::fromVariantMap(value.toMap());
    services.writeSecure(key, QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)));
}

void ChatController::answer(int id, const QVariant &value)
{
    if (m_bridge)
        m_bridge->answer(id, value);
}

// The page tells the outcomes apart by the keys: success false alone means that nothing was
// picked, success false with "error" means that the file was refused or unreadable, and success
// true comes with the content.
QVariantMap ChatController::selectFile(const QString &errorPrefix)
{
    const QString success = QStringLiteral("success");
    const ChatServices &services = ChatServices::current();
    if (!services.filePicker)
        return {{success, false}};
    const std::optional<QString> path = services.filePicker->pickFile(chat::pickableExtensions());
    if (!path || path->isEmpty())
        return {{success, false}};
    const QFileInfo info(*path);
    // Checked before opening, so an oversized file is turned away without reading it into memory.
    if (info.size() > kChatFileLimitBytes) {
        const QString text = appLocalizations().fileTooLarge();
        if (services.showSnack)
            services.showSnack(text);
        return {{success, false}, {QStringLiteral("error"), text}};
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        debugLine(errorPrefix + file.errorString());
        return {{success, false}, {QStringLiteral("error"), file.errorString()}};
    }
    // Asks for one byte more than allowed, which catches a file that grew after the size check. A
    // file of exactly the limit passes; one byte more makes bytes.size() exceed it.
    const QByteArray bytes = file.read(kChatFileLimitBytes + 1);
    if (bytes.size() > kChatFileLimitBytes) {
        const QString text = appLocalizations().fileTooLarge();
        if (services.showSnack)
            services.showSnack(text);
        return {{success, false}, {QStringLiteral("error"), text}};
    }
    // The data travels as Base64 text, 4 characters for every 3 bytes, while fileSize counts the
    // bytes actually read and not the length of that text.
    return {{success, true},
            {QStringLiteral("fileName"), info.fileName()},
            {QStringLiteral("fileData"), QString::fromLatin1(bytes.toBase64())},
            {QStringLiteral("mimeType"), chat::mimeForExtension(info.suffix())},
            {QStringLiteral("fileSize"), qint64(bytes.size())}};
}

void ChatController::debugLine(const QString &line) const { qDebug().noquote() << line; }

// ---- Crisp ----

CrispChatController::CrispChatController(std::optional<UserInfo> user, std::optional<SubscribeInfo> subscription, QObject *parent)
    : ChatController(QStringLiteral("🌐 WebView Console ["), parent), m_user(std::move(user)), m_subscription(std::move(subscription))
{
}

QString CrispChatController::nickname() const { return m_user ? m_user->email : appLocalizations().user(); }
QString CrispChatController::email() const { return m_user ? m_user->email : QString(); }
// Depends on m_websiteId, so the key is right only once resolveTask has set it.
QString CrispChatController::stateKey() const { return chat::crispChatStateKey(m_websiteId, email()); }

void CrispChatController::start() { resolveWebsiteId(); }

void CrispChatController::resolveWebsiteId()
{
    // A lookup under way blocks a second one. The flag drops when the lookup ends, in failure too,
    // so it can be called again after a page error.
    if (disposed() || m_resolving)
        return;
    m_resolving = true;
    fireAndForget(resolveTask(), QStringLiteral("chat website id"));
}

QCoro::Task<> CrispChatController::resolveTask()
{
    QPointer<CrispChatController> self(this);
    const ChatServices &services = ChatServices::current();
    const std::shared_ptr<const RemoteConfig> held = services.heldConfig ? services.heldConfig() : nullptr;
    // An id in the held configuration saves the fetch. Blank text counts as no id, both here and
    // in the fetched configuration.
    QString id = held ? held->crisp.trimmed() : QString();
    QString failure;
    if (id.isEmpty()) {
        try {
            if (!services.fetchConfig) {
                failure = appLocalizations().noFoundSubscription();
            } else {
                const RemoteConfig fetched = co_await services.fetchConfig();
                id = fetched.crisp.trimmed();
                if (id.isEmpty())
                    failure = appLocalizations().noFoundSubscription();
            }
        } catch (...) {
            failure = userErrorText(std::current_exception());
        }
    }
    // The controller may have been deleted or disposed while the fetch was suspended, so no member
    // may be touched before this check.
    if (!self || self->disposed())
        co_return;
    m_resolving = false;
    if (!failure.isEmpty()) {
        m_pageError = appLocalizations().loadingFailed() + QStringLiteral(": ") + failure;
        emit stateChanged();
        co_return;
    }
    m_pageError.clear();
    // Must be set before initChat(), which builds the state key from it.
    m_websiteId = id;
    setAddress(QUrl(services.crispChatBase + QStringLiteral("/chat/embed/")));
    initChat();
}

void CrispChatController::initChat()
{
    // Runs once per view. handleError and retry clear m_initialised before they come back here;
    // otherwise the new view would get no fresh state.
    if (disposed() || m_initialised)
        return;
    setLoadState(Loading);
    readCachedState(stateKey());
    m_initialised = true;
    // Last, so that the cached state is already there when a view loads and its setup script needs
    // it.
    setViewReady(true);
}

void CrispChatController::loadFinished(bool ok, const QString &errorKind, const QString &description)
{
    if (disposed() || !view())
        return;
    if (!ok) {
        handleError(QStringLiteral("加载错误 (") + errorKind + QStringLiteral("): ") + description);
        return;
    }
    QPointer<CrispChatController> self(this);
    // Asks the page first whether it is already set up, because load results can come more than
    // once for the same page and a second setup must be avoided. When the evaluation fails, value
    // holds the error text.
    evaluateAsync(QStringLiteral("return window.crispInitialized || false;"), [self](bool evaluated, const QVariant &value) {
        if (!self || self->disposed())
            return;
        if (!evaluated) {
            self->handleError(QStringLiteral("加载失败: ") + value.toString());
            return;
        }
        if (value.toBool()) {
            self->setLoadState(Loaded);
            emit self->chatLoaded();
            return;
        }
        const ChatServices &services = ChatServices::current();
        chat::scripts::CrispSetup setup;
        setup.websiteId = self->m_websiteId;
        setup.nickname = self->nickname();
        setup.email = self->email();
        setup.sessionData = chat::crispSessionData(self->m_subscription, services.appVersion ? services.appVersion() : QString());
        setup.stateCache = self->m_cachedState.value_or(QJsonObject());
        setup.loaderUrl = services.crispClientBase + QStringLiteral("/l.js");
        // The state stays Loading after this; it turns to Loaded when the page calls onLoad.
        self->runScript(chat::scripts::crispSetupScript(setup));
        self->debugLine(QStringLiteral("✅ JavaScript injection completed"));
        self->evaluateAsync(QStringLiteral("return !!window.dravikChat;"), [self](bool, const QVariant &present) {
            if (self)
                self->debugLine(QStringLiteral("script bridge present: ") + present.toString());
        });
    });
}

void CrispChatController::handleError(const QString &message)
{
    if (disposed())
        return;
    stopRetryTimer();
    setLoadState(Error, message);
    // Lets initChat() run again from the timer below. The error stays on display during the wait.
    m_initialised = false;
    if (!chat::RetryPolicy::canRetry(retryCount()))
        return;
    // Raised before the delay is asked for, so the first failure takes the count from 0 to 1 and
    // waits delayMs(1).
    setRetryCount(retryCount() + 1);
    startRetryTimer(chat::RetryPolicy::delayMs(retryCount()), [this]() {
        newView();
        initChat();
    });
}

void CrispChatController::retry()
{
    if (disposed() || !chat::RetryPolicy::canRetry(retryCount()))
        return;
    stopRetryTimer();
    // From zero again, so a later failure has the full run of automatic retries before it.
    setRetryCount(0);
    setLoadState(Loading);
    m_initialised = false;
    newView();
    initChat();
}

void CrispChatController::dispose()
{
    if (disposed())
        return;
    // A last capture; the view answers only while it is still there.
    const QString key = stateKey();
    QPointer<CrispChatController> self(this);
    // Without a website id no chat address was set, so there is nothing to capture. The callback
    // tests only that the controller is alive: disposed() is already true when the answer comes.
    if (!m_websiteId.isEmpty())
        evaluateAsync(chat::scripts::captureBody(QStringLiteral("crisp"), true), [self, key](bool ok, const QVariant &value) {
            if (self && ok)
                self->storeState(key, value);
        });
    ChatController::dispose();
}

QStringList CrispChatController::documentStartScripts() const
{
    return {chat::scripts::uploadPatchScript(QStringLiteral("_crispXhrPatched"))};
}

// Each known name is answered, with an empty value when there is nothing to return. An unknown
// name gets no answer.
void CrispChatController::handleCall(int id, const QString &name, const QVariantList &args)
{
    if (name == QLatin1String("UploadInfo")) {
        QJsonObject session;
        for (const auto &[key, value] : chat::crispSessionData(m_subscription, ChatServices::current().appVersion
                                                                                   ? ChatServices::current().appVersion()
                                                                                   : QString()))
            session.insert(key, value);
        const QJsonObject info{{QStringLiteral("webid"), m_websiteId},
                               {QStringLiteral("name"), nickname()},
                               {QStringLiteral("email"), email()},
                               {QStringLiteral("session_data"), session}};
        // Goes out as JSON text and not as a map, so the page has to parse it.
        answer(id, QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
    } else if (name == QLatin1String("onLoad")) {
        setLoadState(Loaded);
        emit chatLoaded();
        answer(id, QVariant());
    } else if (name == QLatin1String("onAgentMessage")) {
        if (!args.isEmpty())
            emit agentMessage(args.first().toString());
        answer(id, QVariant());
    } else if (name == QLatin1String("persistChatState")) {
        if (!args.isEmpty())
            storeState(stateKey(), args.first());
        answer(id, QVariant());
    } else if (name == QLatin1String("selectFile")) {
        answer(id, selectFile(QStringLiteral("文件选择错误: ")));
    }
}

// ---- Chatwoot ----

ChatwootChatController::ChatwootChatController(QString baseUrl, QString websiteToken, std::optional<UserInfo> user,
                                               std::optional<SubscribeInfo> subscription, QObject *parent)
    : ChatController(QStringLiteral("Chatwoot: "), parent), m_base(std::move(baseUrl)), m_websiteToken(std::move(websiteToken)),
      m_user(std::move(user)), m_subscription(std::move(subscription))
{
}

QString ChatwootChatController::conversationKey(const QString &identity) const
{
    return chat::chatwootConversationKey(m_base, m_websiteToken, identity);
}

void ChatwootChatController::start()
{
    setLoadState(Loading);
    restoreToken();
}

void ChatwootChatController::restoreToken()
{
    // Starts from what is stored, so a retry picks up the latest token saved. With nothing stored
    // the widget address is built without one.
    m_token.reset();
    const ChatServices &services = ChatServices::current();
    if (services.readSecure) {
        std::optional<QString> stored = services.readSecure(conversationKey(chat::chatwootIdentity(m_user)));
        // A conversation begun before signing in continues.
        if ((!stored || stored->isEmpty()) && m_user && !m_user->email.isEmpty())
            stored = services.readSecure(conversationKey(QStringLiteral("anonymous")));
        if (stored && !stored->isEmpty())
            m_token = *stored;
    }
    // The address carries the token, so it is built only after the lookup, and the view is made
    // ready after that.
    setAddress(chat::chatwootWidgetUrl(m_base, m_websiteToken, chat::chatwootLocale(AppLocalizations::currentLanguageName()), m_token));
    setViewReady(true);
}

void ChatwootChatController::persistToken(const QString &token)
{
    // An empty token is ignored, so it can't wipe a conversation already kept. Tokens arrive here
    // from the view's address, from harvest() and from the page's own call.
    if (token.isEmpty())
        return;
    m_token = token;
    const ChatServices &services = ChatServices::current();
    if (services.writeSecure)
        services.writeSecure(conversationKey(chat::chatwootIdentity(m_user)), token);
}

void ChatwootChatController::harvest()
{
    if (disposed() || !view())
        return;
    QPointer<ChatwootChatController> self(this);
    evaluateAsync(chat::scripts::chatwootHarvestBody(), [self](bool ok, const QVariant &value) {
        if (!self || self->disposed() || !ok)
            return;
        const QString text = value.isNull() ? QString() : value.toString();
        // A JavaScript null may also arrive as the text "null"; storing that would pass for a
        // token.
        if (!text.isEmpty() && text != QLatin1String("null"))
            self->persistToken(text);
    });
}

void ChatwootChatController::urlSeen(const QUrl &url)
{
    // Decoded fully, so "cw_conversation=a%2Bb" gives "a+b". viewUrlChanged has already limited
    // this to pages of the chat's own origin.
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("cw_conversation"), QUrl::FullyDecoded);
    if (!token.isEmpty())
        persistToken(token);
}

void ChatwootChatController::loadFinished(bool ok, const QString &, const QString &description)
{
    if (disposed() || !view())
        return;
    if (!ok) {
        // While retries remain, the failure is not shown: the state is left as it is and the same
        // view loads the address again. Only the failure after the last retry sets Error.
        if (chat::RetryPolicy::canRetry(retryCount())) {
            setRetryCount(retryCount() + 1);
            startRetryTimer(chat::RetryPolicy::delayMs(retryCount()), [this]() { reloadView(); });
            return;
        }
        m_covering = false;
        setLoadState(Error, appLocalizations().loadingFailed() + QStringLiteral(": ") + description);
        return;
    }
    const std::optional<QString> locale = AppLocalizations::currentLanguageName();
    const qint64 now = Clock::instance().nowMs();
    const QString symbol = ChatServices::current().currencySymbol ? ChatServices::current().currencySymbol() : QStringLiteral("¥");
    const QString userScript = chat::scripts::chatwootUserScript(m_user, chat::chatwootLocale(locale),
                                                                 chat::chatwootAttributes(m_user, m_subscription, symbol, now));
    // Needed after every successful load, since a reloaded page starts without what was run in the
    // one before.
    runScript(chat::scripts::chatwootBridgeScript(userScript, chat::originOf(QUrl(m_base))));
    harvest();
    QPointer<ChatwootChatController> self(this);
    // A second look for a token that the widget sets only after the load has finished. harvest()
    // itself checks that the controller isn't disposed and still has a view.
    Clock::instance().singleShot(1200, this, [self]() {
        if (self)
            self->harvest();
    });
    // Changed before setLoadState, whose stateChanged signal then announces both; the flag sends
    // no signal of its own.
    m_covering = false;
    setLoadState(Loaded);
}

void ChatwootChatController::retry()
{
    if (disposed())
        return;
    stopRetryTimer();
    m_covering = true;
    setRetryCount(0);
    setLoadState(Loading);
    newView();
    // Reads the token again, so the new view continues the conversation the old one had reached.
    restoreToken();
}

QStringList ChatwootChatController::documentStartScripts() const { return {chat::scripts::chatwootDocumentStartScript()}; }

void ChatwootChatController::handleCall(int id, const QString &name, const QVariantList &args)
{
    if (name == QLatin1String("persistConversationToken") && !args.isEmpty())
        persistToken(args.first().isNull() ? QString() : args.first().toString());
    // Unlike the other two providers, this one answers every call, known or not, with an empty
    // value.
    answer(id, QVariant());
}

// ---- Salesmartly ----

SalesmartlyChatController::SalesmartlyChatController(QString address, std::optional<UserInfo> user, QObject *parent)
    : ChatController(QStringLiteral("Salesmartly Console: "), parent), m_user(std::move(user))
{
    // Set at construction, because the chat's origin check and the state key both depend on the
    // address.
    setAddress(QUrl(address));
}

QString SalesmartlyChatController::stateKey() const
{
    // Signed out passes no e-mail at all, which differs from a user whose e-mail is empty.
    return chat::buildCustomerServiceCacheKey(address().toString(), m_user ? std::optional<QString>(m_user->email) : std::nullopt);
}

void SalesmartlyChatController::start()
{
    if (disposed())
        return;
    readCachedState(stateKey());
    setLoadState(Loading);
    setViewReady(true);
}

void SalesmartlyChatController::loadStarted()
{
    // A load that starts after a failure must not hide the error; only the retry paths lead out of
    // Error.
    if (!disposed() && loadState() != Error)
        setLoadState(Loading);
}

void SalesmartlyChatController::loadFinished(bool ok, const QString &errorKind, const QString &description)
{
    if (disposed() || !view())
        return;
    if (!ok) {
        handleError(QStringLiteral("加载错误 (") + errorKind + QStringLiteral("): ") + description);
        return;
    }
    QPointer<SalesmartlyChatController> self(this);
    evaluateAsync(QStringLiteral("return window._salesmartlyFileInterceptorInstalled || false;"), [self](bool ok, const QVariant &value) {
        if (!self || self->disposed())
            return;
        if (ok && value.toBool()) {
            self->setLoadState(Loaded);
            return;
        }
        // The page itself has loaded by now, so a failed injection is only logged and the chat is
        // still shown as Loaded.
        auto failed = [self](const QString &error) {
            self->debugLine(QStringLiteral("Salesmartly JS 注入失败: ") + error);
            self->setLoadState(Loaded);
        };
        if (!ok) {
            failed(value.toString());
            return;
        }
        // Success sets nothing here: the state turns to Loaded when the page calls onLoad.
        self->evaluateAsync(chat::scripts::salesmartlyInjectionScript(self->m_cachedState.value_or(QJsonObject())),
                            [self, failed](bool injected, const QVariant &error) {
                                if (self && !self->disposed() && !injected)
                                    failed(error.toString());
                            });
    });
}

void SalesmartlyChatController::handleError(const QString &message)
{
    if (disposed())
        return;
    setLoadState(Error, message);
    if (!chat::RetryPolicy::canRetry(retryCount()))
        return;
    setRetryCount(retryCount() + 1);
    startRetryTimer(chat::RetryPolicy::delayMs(retryCount()), [this]() {
        // Has to come before the new view loads, because loadStarted leaves an Error state alone.
        // The address and the ready flag still stand, so a new view is all that is needed.
        setLoadState(Loading);
        newView();
    });
}

void SalesmartlyChatController::retry()
{
    if (disposed() || !chat::RetryPolicy::canRetry(retryCount()))
        return;
    stopRetryTimer();
    setRetryCount(0);
    setLoadState(Loading);
    newView();
}

void SalesmartlyChatController::dispose()
{
    if (disposed())
        return;
    const QString key = stateKey();
    QPointer<SalesmartlyChatController> self(this);
    // Sent before the base class disposes. Without a view evaluateAsync does nothing, so a chat
    // that never opened a page stores nothing.
    evaluateAsync(chat::scripts::captureBody(QStringLiteral("sales"), false), [self, key](bool ok, const QVariant &value) {
        if (self && ok)
            self->storeState(key, value);
    });
    ChatController::dispose();
}

QStringList SalesmartlyChatController::documentStartScripts() const
{
    return {chat::scripts::uploadPatchScript(QStringLiteral("_salesmartlyXhrPatched"))};
}

void SalesmartlyChatController::handleCall(int id, const QString &name, const QVariantList &args)
{
    if (name == QLatin1String("onLoad")) {
        setLoadState(Loaded);
        answer(id, QVariant());
    } else if (name == QLatin1String("selectFile")) {
        answer(id, selectFile(QStringLiteral("Salesmartly 文件选择错误: ")));
    } else if (name == QLatin1String("persistChatState")) {
        if (!args.isEmpty())
            storeState(stateKey(), args.first());
        answer(id, QVariant());
    }
}
