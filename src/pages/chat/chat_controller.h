#pragma once
// The state of one customer-service chat view, apart from its QML: the load
// state machine with its retries, the stored chat state, the native handlers
// the page calls through the web channel, and the scripts the view runs.
// The QML page hands the controller its web view (attachView) and forwards
// the view's events; the controller answers through the view's own
// invokable operations (runJavaScript, reload).
//
// Native calls count only from the chat's own origin in the view's main
// frame; anything else is ignored.

#include "pages/chat/chat_services.h"
#include "pages/chat/utils/chat_utils.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Timer;

// The web channel object of a chat page ("chatBridge").
class ChatBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using Handler = std::function<void(int id, const QString &name, const QVariantList &args, const QString &origin)>;
    using QObject::QObject;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    Q_INVOKABLE void call(int id, const QString &name, const QVariantList &args, const QString &origin);
    void answer(int id, const QVariant &value) { emit answered(id, value); }

signals:
    void answered(int id, const QVariant &value);

private:
    Handler m_handler;
};

class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the customer-service launcher")
    Q_PROPERTY(int loadState READ loadState NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY stateChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY stateChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY stateChanged)
    // The web view may be made (its stored state or token has been read).
    Q_PROPERTY(bool viewReady READ viewReady NOTIFY stateChanged)
    // Changes when a new web view must replace the old one.
    Q_PROPERTY(int viewGeneration READ viewGeneration NOTIFY stateChanged)
    Q_PROPERTY(QUrl address READ address NOTIFY stateChanged)
    // The view's profile (a QQuickWebEngineProfile); loads the web engine.
    Q_PROPERTY(QObject *profile READ profile CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
public:
    enum LoadState { Initial, Loading, Loaded, Error };
    Q_ENUM(LoadState)

    ~ChatController() override;

    int loadState() const { return m_loadState; }
    QString errorText() const { return m_errorText; }
    int retryCount() const { return m_retryCount; }
    bool canRetry() const { return chat::RetryPolicy::canRetry(m_retryCount); }
    QString retryLabel() const { return chat::RetryPolicy::buttonLabel(m_retryCount); }
    bool viewReady() const { return m_viewReady; }
    int viewGeneration() const { return m_viewGeneration; }
    QUrl address() const { return m_address; }
    QObject *profile();
    virtual QString kind() const = 0;
    bool disposed() const { return m_disposed; }
    // The origin native calls must come from.
    QString chatOrigin() const { return chat::originOf(m_address); }
    // The stored chat state (Crisp, Salesmartly), none when nothing usable is stored.
    std::optional<QJsonObject> cachedState() const { return m_cachedState; }

    // ---- from the QML page ----
    Q_INVOKABLE virtual void start() = 0;
    Q_INVOKABLE void attachView(QObject *view, ChatBridge *bridge);
    Q_INVOKABLE void viewUrlChanged(const QUrl &url);
    // Whether the view follows a navigation: the page stays on the chat's
    // origin; other hosts' links and mail addresses go to the system, any
    // other scheme is refused (webNavigationFor).
    Q_INVOKABLE bool allowNavigation(const QUrl &url, bool mainFrame);
    // A link that asks for a new window: never in the chat view, to the
    // system when it may open there.
    Q_INVOKABLE void newWindowRequested(const QUrl &url);
    Q_INVOKABLE virtual void loadStarted();
    Q_INVOKABLE virtual void loadFinished(bool ok, const QString &errorKind, const QString &description) = 0;
    Q_INVOKABLE void consoleMessage(int level, const QString &message);
    Q_INVOKABLE void permissionRequested(const QUrl &origin, int feature, bool media);
    // The web view's own file chooser: a local path or "" when cancelled.
    Q_INVOKABLE QString pickForDialog();
    Q_INVOKABLE virtual void retry() = 0;
    // The page closes: saves what it can and releases the view.
    Q_INVOKABLE virtual void dispose();

    // Runs body as the body of an asynchronous function in the page; then
    // gets its value (or none on a failure, with the error text).
    using Evaluated = std::function<void(bool ok, const QVariant &value)>;
    void evaluateAsync(const QString &body, Evaluated then);
    // Runs a script without waiting for anything.
    void runScript(const QString &script);

signals:
    void stateChanged();
    void permissionDecided(const QUrl &origin, int feature, bool granted);
    // The chat page loaded (Crisp's loaded callback).
    void chatLoaded();

protected:
    ChatController(QString consolePrefix, QObject *parent);
    void setLoadState(LoadState state, const QString &error = {});
    void setAddress(const QUrl &address);
    void setViewReady(bool ready);
    void newView();
    void setRetryCount(int count);
    // A single-shot timer of the run's clock; replaces the pending one.
    void startRetryTimer(qint64 ms, std::function<void()> fire);
    void stopRetryTimer();
    void reloadView();
    QObject *view() const { return m_view; }
    // Reads the stored snapshot under key: an object, else none.
    void readCachedState(const QString &key);
    void storeState(const QString &key, const QVariant &value);
    // The document-start scripts of the profile (besides the bridge).
    virtual QStringList documentStartScripts() const = 0;
    // A native call from the chat's main frame; answer with bridge()->answer.
    virtual void handleCall(int id, const QString &name, const QVariantList &args) = 0;
    void answer(int id, const QVariant &value);
    // "selectFile": the file-picking result.
    QVariantMap selectFile(const QString &errorPrefix);
    void debugLine(const QString &line) const;
    // The view's address changed (visited-history update).
    virtual void urlSeen(const QUrl &) {}

    std::optional<QJsonObject> m_cachedState;

private:
    void installScripts();

    QString m_consolePrefix;
    int m_loadState = Initial;
    QString m_errorText;
    int m_retryCount = 0;
    bool m_viewReady = false;
    int m_viewGeneration = 0;
    bool m_disposed = false;
    QUrl m_address;
    QPointer<QObject> m_view;
    QPointer<ChatBridge> m_bridge;
    QObject *m_profile = nullptr;
    bool m_scriptsInstalled = false;
    std::unique_ptr<Timer> m_retryTimer;
    int m_nextEvaluation = 0;
    QHash<int, Evaluated> m_evaluations;
};

// The Crisp chat: resolves the website id, then runs the embed page with the
// set-up script, the user's identity and the stored conversation.
class CrispChatController final : public ChatController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the customer-service launcher")
    // The page's own error (no website id), with its Retry button.
    Q_PROPERTY(QString pageError READ pageError NOTIFY stateChanged)
    Q_PROPERTY(QString websiteId READ websiteId NOTIFY stateChanged)
public:
    CrispChatController(std::optional<UserInfo> user, std::optional<SubscribeInfo> subscription, QObject *parent = nullptr);
    QString kind() const override { return QStringLiteral("crisp"); }
    QString pageError() const { return m_pageError; }
    QString websiteId() const { return m_websiteId; }
    QString stateKey() const;

    void start() override;
    // The page's Retry: resolves the website id again.
    Q_INVOKABLE void resolveWebsiteId();
    void loadFinished(bool ok, const QString &errorKind, const QString &description) override;
    void retry() override;
    void dispose() override;

signals:
    void agentMessage(const QString &text);

protected:
    QStringList documentStartScripts() const override;
    void handleCall(int id, const QString &name, const QVariantList &args) override;

private:
    QCoro::Task<> resolveTask();
    void initChat();
    void handleError(const QString &message);
    QString nickname() const;
    QString email() const;

    std::optional<UserInfo> m_user;
    std::optional<SubscribeInfo> m_subscription;
    QString m_pageError;
    QString m_websiteId;
    bool m_initialised = false;
    bool m_resolving = false;
};

// The Chatwoot widget of the service's own installation, with the
// conversation token kept between openings.
class ChatwootChatController final : public ChatController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the customer-service launcher")
    // The page's loading cover (until the first load stop or an error).
    Q_PROPERTY(bool covering READ covering NOTIFY stateChanged)
public:
    ChatwootChatController(QString baseUrl, QString websiteToken, std::optional<UserInfo> user,
                           std::optional<SubscribeInfo> subscription, QObject *parent = nullptr);
    QString kind() const override { return QStringLiteral("chatwoot"); }
    bool covering() const { return m_covering; }
    std::optional<QString> conversationToken() const { return m_token; }
    QString conversationKey(const QString &identity) const;

    void start() override;
    void loadFinished(bool ok, const QString &errorKind, const QString &description) override;
    // The page's Retry: a new view with fresh state.
    void retry() override;

protected:
    QStringList documentStartScripts() const override;
    void handleCall(int id, const QString &name, const QVariantList &args) override;

private:
    void restoreToken();
    void persistToken(const QString &token);
    void harvest();
    void urlSeen(const QUrl &url) override;

    QString m_base;
    QString m_websiteToken;
    std::optional<UserInfo> m_user;
    std::optional<SubscribeInfo> m_subscription;
    std::optional<QString> m_token;
    bool m_covering = true;
};

// The Salesmartly chat page with its storage kept between openings.
class SalesmartlyChatController final : public ChatController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the customer-service launcher")
public:
    SalesmartlyChatController(QString address, std::optional<UserInfo> user, QObject *parent = nullptr);
    QString kind() const override { return QStringLiteral("salesmartly"); }
    QString stateKey() const;

    void start() override;
    void loadStarted() override;
    void loadFinished(bool ok, const QString &errorKind, const QString &description) override;
    void retry() override;
    void dispose() override;

protected:
    QStringList documentStartScripts() const override;
    void handleCall(int id, const QString &name, const QVariantList &args) override;

private:
    void handleError(const QString &message);

    std::optional<UserInfo> m_user;
};
