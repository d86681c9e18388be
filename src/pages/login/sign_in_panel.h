#pragma once
// What the sign-in page needs of the panel seam (PanelApi), narrowed to the
// sign-in: PanelApiSignIn forwards to a PanelApi (RealPanelApi in the app,
// FakePanelApi in tests); the state-machine tests use a scripted fake.

#include "common/panel/ppanel_http.h"
#include "foundation/json.h"
#include "pagekit/panelkit/panel_api.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SignInPanel {
public:
    virtual ~SignInPanel() = default;

    // ---- configuration service ----
    virtual bool isHostReady() const = 0;
    // Never throws in the real service; true when a usable host is chosen.
    virtual QCoro::Task<bool> checkAvailability(bool forceRefresh) = 0;
    virtual QCoro::Task<> refreshRemoteConfigSilently() = 0;
    virtual PanelAvailabilityError availabilityError() const = 0;
    // A remote configuration is held.
    virtual bool hasRemoteConfig() const = 0;
    // The held configuration names the second panel dialect.
    virtual bool declaresSecondDialect() const = 0;
    // The held configuration's customer-service address ("crisp"), "" without one.
    virtual QString customerServiceAddress() const = 0;
    // Calls fn (while context lives) whenever the held configuration changes.
    virtual QMetaObject::Connection onRemoteConfigChanged(QObject *context, std::function<void()> fn) = 0;

    // ---- panel client ----
    // The API root in use; none or empty until a host is chosen.
    virtual std::optional<QString> apiBaseUrl() const = 0;
    virtual QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha,
                                    std::optional<QString> captchaId, std::optional<QString> cfToken) = 0;
    virtual QCoro::Task<Json> fetchEmailWhitelistConfig() = 0;
    virtual QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() = 0;
};
