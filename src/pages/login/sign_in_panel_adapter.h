#pragma once
// The sign-in pages' panel over the real client and configuration service.

#include "pages/login/sign_in_panel.h"

class ApiService;
class ConfigService;

class SignInPanelAdapter : public SignInPanel {
public:
    SignInPanelAdapter(ApiService &api, ConfigService &config) : m_api(api), m_config(config) {}

    bool isHostReady() const override;
    QCoro::Task<bool> checkAvailability(bool forceRefresh) override;
    QCoro::Task<> refreshRemoteConfigSilently() override;
    PanelAvailabilityError availabilityError() const override;
    bool hasRemoteConfig() const override;
    bool declaresSecondDialect() const override;
    QString customerServiceAddress() const override;
    QMetaObject::Connection onRemoteConfigChanged(QObject *context, std::function<void()> fn) override;
    std::optional<QString> apiBaseUrl() const override;
    QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                            std::optional<QString> cfToken) override;
    QCoro::Task<Json> fetchEmailWhitelistConfig() override;
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override;

private:
    ApiService &m_api;
    ConfigService &m_config;
};
