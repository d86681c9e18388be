#include "pages/login/sign_in_panel_adapter.h"

#include "common/api_service.h"
#include "common/config_service.h"

bool SignInPanelAdapter::isHostReady() const { return m_config.isHostReady(); }

QCoro::Task<bool> SignInPanelAdapter::checkAvailability(bool forceRefresh) { return m_config.checkAvailability(forceRefresh); }

QCoro::Task<> SignInPanelAdapter::refreshRemoteConfigSilently() { return m_config.refreshRemoteConfigSilently(); }

PanelAvailabilityError SignInPanelAdapter::availabilityError() const
{
    return {m_config.lastErrorCode(), m_config.lastConfigError(), m_config.lastHostError()};
}

bool SignInPanelAdapter::hasRemoteConfig() const { return m_config.currentConfig() != nullptr; }

bool SignInPanelAdapter::declaresSecondDialect() const { return ConfigService::ossDeclaresPpanel(m_config.currentConfig().get()); }

QString SignInPanelAdapter::customerServiceAddress() const
{
    const auto config = m_config.currentConfig();
    return config ? config->crisp : QString();
}

QMetaObject::Connection SignInPanelAdapter::onRemoteConfigChanged(QObject *context, std::function<void()> fn)
{
    return QObject::connect(&m_config.remoteConfigNotifier(), &RemoteConfigHolder::changed, context, std::move(fn));
}

std::optional<QString> SignInPanelAdapter::apiBaseUrl() const { return currentApiBaseUrl(); }

QCoro::Task<Json> SignInPanelAdapter::login(QString email, QString password, std::optional<QString> captcha,
                                            std::optional<QString> captchaId, std::optional<QString> cfToken)
{
    return m_api.login(std::move(email), std::move(password), std::move(captcha), std::move(captchaId), std::move(cfToken));
}

QCoro::Task<Json> SignInPanelAdapter::fetchEmailWhitelistConfig() { return m_api.fetchEmailWhitelistConfig(); }

QCoro::Task<CaptchaResult> SignInPanelAdapter::fetchPpanelCaptchaGenerate() { return m_api.fetchPpanelCaptchaGenerate(); }
