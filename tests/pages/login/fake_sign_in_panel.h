/*
 * Plays the panel for the sign-in pages inside the test process. A test fills the public fields,
 * the page calls the overrides, and the test then reads the recorded calls. An asynchronous call
 * is recorded before it can suspend or throw, so held and failed calls are counted too. Answers
 * come from a queue, a fixed field or a gate, which is a promise the test completes later to keep
 * a call pending. A text in a queue becomes a thrown MessageException.
 */
#pragma once
// A scripted panel for the sign-in pages: availability outcomes queued (or
// held by a gate), the communication map, captcha pictures and the sign-in
// answer; every call recorded.

#include "foundation/async.h"
#include "foundation/errors.h"
#include "pages/login/sign_in_panel.h"

#include <QList>
#include <QObject>

#include <deque>
#include <variant>

class FakeSignInPanel : public QObject, public SignInPanel {
    Q_OBJECT
public:
    // ---- configuration service ----
    bool hostReady = false;
    // true/false results, or a text thrown; false when the queue is empty.
    std::deque<std::variant<bool, QString>> availability;
    // While set, the gate wins over the queue: entries in availability are neither read nor
    // removed, and the call returns the gate's value.
    std::optional<Promise<bool>> availabilityGate;
    QList<bool> availabilityCalls; // forceRefresh of each call
    int silentRefreshes = 0;
    PanelAvailabilityError error;
    bool remote = true;
    bool second = false;
    QString crisp;

    // ---- panel client ----
    std::optional<QString> baseUrl = QStringLiteral("https://panel.test/api/v1/");
    Json commConfig = Json::object();
    int commCalls = 0;
    std::deque<std::variant<CaptchaResult, QString>> captchas;
    int captchaCalls = 0;
    struct LoginCall {
        QString email;
        QString password;
        std::optional<QString> captcha;
        std::optional<QString> captchaId;
        std::optional<QString> cfToken;
    };
    QList<LoginCall> logins;
    std::optional<QString> loginFailure;
    std::optional<Promise<>> loginGate;

    void changeRemoteConfig() { emit remoteConfigChanged(); }

    bool isHostReady() const override { return hostReady; }
    QCoro::Task<bool> checkAvailability(bool forceRefresh) override
    {
        availabilityCalls.append(forceRefresh);
        if (availabilityGate) {
            // The copy lives in the coroutine frame, so the test may clear or replace the optional
            // while this call is suspended.
            const Promise<bool> gate = *availabilityGate;
            const bool gated = co_await gate;
            co_return gated;
        }
        if (availability.empty())
            co_return false;
        // Copied, not referenced: pop_front() destroys the front entry before its value is used.
        const auto next = availability.front();
        availability.pop_front();
        if (const QString *text = std::get_if<QString>(&next))
            throwError(MessageException(*text));
        co_return std::get<bool>(next);
    }
    QCoro::Task<> refreshRemoteConfigSilently() override
    {
        ++silentRefreshes;
        co_return;
    }
    PanelAvailabilityError availabilityError() const override { return error; }
    bool hasRemoteConfig() const override { return remote; }
    bool declaresSecondDialect() const override { return second; }
    QString customerServiceAddress() const override { return crisp; }
    QMetaObject::Connection onRemoteConfigChanged(QObject *context, std::function<void()> fn) override
    {
        // Qt drops the connection when context is destroyed, so fn does not run for a page that is
        // gone.
        return connect(this, &FakeSignInPanel::remoteConfigChanged, context, std::move(fn));
    }
    std::optional<QString> apiBaseUrl() const override { return baseUrl; }
    QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                            std::optional<QString> cfToken) override
    {
        logins.append({email, password, captcha, captchaId, cfToken});
        if (loginGate) {
            const Promise<> gate = *loginGate;
            co_await gate;
        }
        // Read after the gate, so a test can set the failure while the call is held. It is not
        // consumed: later logins fail too until it is cleared.
        if (loginFailure)
            throwError(MessageException(*loginFailure));
        co_return Json{{"token", "t"}};
    }
    QCoro::Task<Json> fetchEmailWhitelistConfig() override
    {
        ++commCalls;
        const Json copy = commConfig; // co_return of a member would move it out
        co_return copy;
    }
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override
    {
        ++captchaCalls;
        // The counter is already raised here, so with an empty queue the first picture has the id
        // "cap-1" and the second "cap-2".
        if (captchas.empty())
            co_return CaptchaResult{QStringLiteral("cap-%1").arg(captchaCalls), QByteArray("png")};
        const auto next = captchas.front();
        captchas.pop_front();
        if (const QString *text = std::get_if<QString>(&next))
            throwError(MessageException(*text));
        co_return std::get<CaptchaResult>(next);
    }

signals:
    void remoteConfigChanged();
};
