/*
 * Hands the sign-in page's calls on to a PanelApi, keeping no state but the reference to it.
 * Questions are answered from what the api holds at that moment. The asynchronous calls return the
 * api's own task, neither awaited nor wrapped here, so results and failures reach the awaiting
 * page as the api produces them.
 */
#pragma once
// The sign-in page's panel over the panel seam.

#include "pages/login/sign_in_panel.h"

class PanelApiSignIn : public SignInPanel {
public:
    // api must outlive the adapter.
    explicit PanelApiSignIn(PanelApi &api) : m_api(api) {}

    bool isHostReady() const override { return m_api.isHostReady(); }
    QCoro::Task<bool> checkAvailability(bool forceRefresh) override { return m_api.checkAvailability(forceRefresh); }
    QCoro::Task<> refreshRemoteConfigSilently() override { return m_api.refreshRemoteConfigSilently(); }
    PanelAvailabilityError availabilityError() const override { return m_api.availabilityError(); }
    // A null pointer from remoteConfig() stands for no configuration; customerServiceAddress()
    // relies on the same rule.
    bool hasRemoteConfig() const override { return m_api.remoteConfig() != nullptr; }
    bool declaresSecondDialect() const override { return m_api.isSecondDialect(); }
    QString customerServiceAddress() const override;
    QMetaObject::Connection onRemoteConfigChanged(QObject *context, std::function<void()> fn) override;
    std::optional<QString> apiBaseUrl() const override { return m_api.currentApiBaseUrl(); }
    QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                            std::optional<QString> cfToken) override
    {
        // The by-value parameters are moved on, since nothing here reads them afterwards.
        return m_api.login(std::move(email), std::move(password), std::move(captcha), std::move(captchaId), std::move(cfToken));
    }
    QCoro::Task<Json> fetchEmailWhitelistConfig() override { return m_api.fetchEmailWhitelistConfig(); }
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override { return m_api.fetchPpanelCaptchaGenerate(); }

private:
    PanelApi &m_api;
};
