/*
 * Gives the store and account screens one object through which they reach the panel's accounts,
 * orders, tickets and shared state. PanelApi supplies fallbacks that fail with a message, and
 * helpers that work on their arguments or the held configuration. RealPanelApi answers by passing
 * calls on to the services it was built with, and adds only a counter that rises when the remote
 * configuration changes. The object in use is found through panelApi(), which gives null until
 * setPanelApi installs one.
 */
#include "pagekit/panelkit/panel_api.h"

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/plan_renew_gate.h"
#include "common/panel/session_auth.h"
#include "common/panel/support_api.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "providers/panel_state.h"
#include "foundation/async.h"
#include "l10n/l10n.h"

// ---- derived from the held configuration ----

QCoro::Task<QList<Json>> PanelApi::fetchNotices(bool)
{
    // The co_return below makes this body a coroutine, so the error is kept in the task and thrown
    // at the caller's co_await. Without it this would be an ordinary function that throws at the
    // call itself, before there is a task to await. The other fallbacks here are built the same
    // way.
    throwError(MessageException(appLocalizations().getNoticeFailed()));
    co_return QList<Json>{};
}

QCoro::Task<KnowledgeListResponse> PanelApi::fetchKnowledgeList(QString)
{
    throwError(MessageException(appLocalizations().getKnowledgeListFailed()));
    co_return KnowledgeListResponse{};
}

QCoro::Task<KnowledgeDetailResponse> PanelApi::fetchKnowledgeDetail(qint64, QString)
{
    throwError(MessageException(appLocalizations().getKnowledgeDetailFailed()));
    co_return KnowledgeDetailResponse{};
}

QCoro::Task<QList<Ticket>> PanelApi::fetchTickets()
{
    throwError(MessageException(appLocalizations().getTicketListFailed()));
    co_return QList<Ticket>{};
}

QCoro::Task<Ticket> PanelApi::fetchTicketDetail(qint64)
{
    throwError(MessageException(appLocalizations().getTicketDetailFailed()));
    co_return Ticket{};
}

QCoro::Task<bool> PanelApi::createTicket(QString, qint64, QString)
{
    throwError(MessageException(appLocalizations().createTicketFailed()));
    co_return false;
}

QCoro::Task<bool> PanelApi::replyTicket(qint64, QString)
{
    throwError(MessageException(appLocalizations().replyTicketFailed()));
    co_return false;
}

QCoro::Task<bool> PanelApi::closeTicket(qint64)
{
    throwError(MessageException(appLocalizations().closeTicketFailed()));
    co_return false;
}

QCoro::Task<QString> PanelApi::checkIn()
{
    throwError(MessageException(appLocalizations().checkinFailed()));
    co_return QString();
}

bool PanelApi::isSecondDialect() const
{
    // The local shared_ptr keeps the configuration alive while the raw pointer is in use. When
    // none is held, a null pointer is passed on.
    const auto config = remoteConfig();
    return ConfigService::ossDeclaresPpanel(config.get());
}

bool PanelApi::canShowStore() const
{
    const auto config = remoteConfig();
    // Only a held configuration can hide the store: none held gives true, store 1 gives true,
    // store 0 gives false.
    return !config || config->store != 0;
}

QCoro::Task<Json> PanelApi::registerAccount(std::optional<QString>, std::optional<QString>, std::optional<QString>, QString,
                                            std::optional<QString>, QString, QString, std::optional<QString>)
{
    // A fixed English text, unlike the other fallbacks, whose texts come from appLocalizations()
    // at the time of the call.
    throwError(MessageException(QStringLiteral("Registration is not available")));
    co_return Json();
}

// ---- pure helpers ----

bool PanelApi::isSessionInvalidApiError(const std::exception_ptr &error)
{
    return SessionAuth::isSessionInvalidApiError(error);
}

bool PanelApi::isSessionInvalidApiError(const QString &text)
{
    return SessionAuth::isSessionInvalidApiError(text);
}

QString PanelApi::localizePanelOrderMessage(const QString &text)
{
    // The leading :: picks the free function. Without it the name would mean this member, which
    // would call itself without end. The same holds for messageIndicatesPendingOrder and
    // isSubscriptionPlanNotExistError below.
    return ::localizePanelOrderMessage(text);
}

bool PanelApi::messageIndicatesPendingOrder(const QString &text)
{
    return ::messageIndicatesPendingOrder(text);
}

bool PanelApi::isSubscriptionPlanNotExistError(const std::exception_ptr &error)
{
    return ::isSubscriptionPlanNotExistError(error);
}

bool PanelApi::isPanelExpiredRenewBlocked(const PlanDetail &plan, const std::optional<SubscribeInfo> &info)
{
    // No subscription is passed on as no plan id and not expired. It needs its own branch because
    // info must not be dereferenced while empty.
    if (!info)
        return ::isPanelExpiredRenewBlocked(plan, std::nullopt, false);
    // Only the id of the subscribed plan and the expiry answer are handed over, so the rule itself
    // does not depend on SubscribeInfo.
    return ::isPanelExpiredRenewBlocked(plan, info->plan.id, info->isExpired());
}

std::optional<QString> PanelApi::resolvePanelStaticAssetUrl(const std::optional<QString> &text) const
{
    // The base address is read at each call and not kept, so after a change of host the next call
    // resolves against the new one.
    return resolvePanelStaticAssetUrlAgainst(text, currentApiBaseUrl());
}

// ---- the application's client ----

RealPanelApi::RealPanelApi(RealPanelApiParts parts)
    : m_parts(parts), m_configRevision(std::make_shared<cells::Cell<quint64>>(QStringLiteral("remoteConfigRevision"), 0))
{
    // The config service is optional. Without it no connection is made, the revision stays 0, and
    // the disconnect in the destructor has nothing to end.
    if (m_parts.config) {
        // The lambda gets its own share of the cell and does not capture this, so it keeps the
        // cell alive and never reaches into the object.
        auto revision = m_configRevision;
        // The cell carries a count, not the configuration: two signals take it from 0 to 1 to 2.
        // Each signal thus leaves a value different from the last, and a reader that sees it move
        // calls remoteConfig() for the contents.
        m_configWatch = QObject::connect(&m_parts.config->remoteConfigNotifier(), &RemoteConfigHolder::changed,
                                         [revision]() { revision->set(revision->value() + 1); });
    }
}

RealPanelApi::~RealPanelApi()
{
    // The connection was made without a receiver object, so destroying this one would not end it.
    // Left alone, it would go on counting for as long as the notifier lives.
    QObject::disconnect(m_configWatch);
}

bool RealPanelApi::hasSessionToken() const { return m_parts.api->isLoggedIn(); }
// The :: is needed here too, or the member would call itself.
std::optional<QString> RealPanelApi::currentApiBaseUrl() const { return ::currentApiBaseUrl(); }

// No config service reads as a host that is not ready, so this can be asked at any time.
bool RealPanelApi::isHostReady() const { return m_parts.config && m_parts.config->isHostReady(); }
// Unlike isHostReady, this needs m_parts.config to be set, as does refreshRemoteConfigSilently.
QCoro::Task<bool> RealPanelApi::checkAvailability(bool forceRefresh) { return m_parts.config->checkAvailability(forceRefresh); }
QCoro::Task<> RealPanelApi::refreshRemoteConfigSilently() { return m_parts.config->refreshRemoteConfigSilently(); }
PanelAvailabilityError RealPanelApi::availabilityError() const
{
    // Without a config service the result is an empty error value, not an error of its own.
    if (!m_parts.config)
        return {};
    // Filled by position: the error code, then the configuration's error, then the host's.
    return {m_parts.config->lastErrorCode(), m_parts.config->lastConfigError(), m_parts.config->lastHostError()};
}
QCoro::Task<Json> RealPanelApi::login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                                      std::optional<QString> cfToken)
{
    // Returns the service's task as it is. With no co_await this body is not a coroutine and adds
    // no frame, and whatever the task throws reaches the caller's await unchanged. The forwarders
    // below work the same way.
    return m_parts.api->login(std::move(email), std::move(password), std::move(captcha), std::move(captchaId), std::move(cfToken));
}
QCoro::Task<Json> RealPanelApi::fetchEmailWhitelistConfig() { return m_parts.api->fetchEmailWhitelistConfig(); }
QCoro::Task<CaptchaResult> RealPanelApi::fetchPpanelCaptchaGenerate() { return m_parts.api->fetchPpanelCaptchaGenerate(); }

QCoro::Task<> RealPanelApi::sendEmailVerify(QString email, bool forPasswordReset)
{
    return m_parts.api->sendEmailVerify(std::move(email), forPasswordReset);
}
QCoro::Task<> RealPanelApi::resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                          QString email, QString emailCode, QString password)
{
    // The first three arguments share one type and the last three another, so the compiler does
    // not notice a swap within either group. The order has to match the service's by hand.
    return m_parts.api->resetPassword(std::move(captcha), std::move(captchaId), std::move(cfToken), std::move(email), std::move(emailCode),
                                      std::move(password));
}
QCoro::Task<bool> RealPanelApi::changePassword(QString oldPassword, QString newPassword)
{
    return m_parts.api->changePassword(std::move(oldPassword), std::move(newPassword));
}
QCoro::Task<Json> RealPanelApi::registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId,
                                                std::optional<QString> cfToken, QString email, std::optional<QString> emailCode,
                                                QString inviteCode, QString password, std::optional<QString> recaptcha)
{
    return m_parts.api->registerAccount(std::move(captcha), std::move(captchaId), std::move(cfToken), std::move(email), std::move(emailCode),
                                        std::move(inviteCode), std::move(password), std::move(recaptcha));
}

QCoro::Task<PlanResponse> RealPanelApi::fetchPlans() { return m_parts.api->fetchPlans(); }
QCoro::Task<PlanDetail> RealPanelApi::fetchPlanDetail(qint64 planId) { return m_parts.api->fetchPlanDetail(planId); }
QCoro::Task<Json> RealPanelApi::checkCoupon(QString code, qint64 planId) { return m_parts.api->checkCoupon(std::move(code), planId); }
QCoro::Task<PpanelOrderPre> RealPanelApi::previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId,
                                                             qint64 paymentId)
{
    // quantity, planId and paymentId are all qint64 and told apart by position alone.
    return m_parts.api->previewPpanelOrder(std::move(couponCode), quantity, planId, paymentId);
}

QCoro::Task<QString> RealPanelApi::createOrder(qint64 planId, QString period, std::optional<QString> couponCode)
{
    return m_parts.api->createOrder(planId, std::move(period), std::move(couponCode));
}
QCoro::Task<PpanelOrderCreation> RealPanelApi::createPpanelPlanOrderWithPayment(std::optional<QString> couponCode, qint64 paymentMethodId,
                                                                                QString period, qint64 planId,
                                                                                std::optional<qint64> quantity)
{
    // The order differs from createOrder: the coupon comes first and the plan fourth. An empty
    // quantity is passed on empty, with no default put in here.
    return m_parts.api->createPpanelPlanOrderWithPayment(std::move(couponCode), paymentMethodId, std::move(period), planId, quantity);
}
QCoro::Task<OrderResponse> RealPanelApi::fetchOrders() { return m_parts.api->fetchOrders(); }
QCoro::Task<OrderDetail> RealPanelApi::fetchOrderDetail(QString tradeNo) { return m_parts.api->fetchOrderDetail(std::move(tradeNo)); }
QCoro::Task<QList<PaymentMethod>> RealPanelApi::fetchPaymentMethods() { return m_parts.api->fetchPaymentMethods(); }
QCoro::Task<Json> RealPanelApi::submitPayment(QString tradeNo, qint64 paymentMethodId)
{
    return m_parts.api->submitPayment(std::move(tradeNo), paymentMethodId);
}
QCoro::Task<qint64> RealPanelApi::checkOrderStatus(QString tradeNo) { return m_parts.api->checkOrderStatus(std::move(tradeNo)); }
QCoro::Task<bool> RealPanelApi::cancelOrder(QString tradeNo) { return m_parts.api->cancelOrder(std::move(tradeNo)); }
QCoro::Task<QString> RealPanelApi::createBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId)
{
    // Amount first, then payment method. Swapped, an amount of 500 with method 3 would still
    // compile and ask for an amount of 3 with method 500.
    return m_parts.api->createBalanceRechargeOrder(amountCents, paymentMethodId);
}
// Takes the same arguments as createBalanceRechargeOrder but gives a PpanelOrderCreation instead
// of a string. Nothing here chooses between the two, so the caller has to.
QCoro::Task<PpanelOrderCreation> RealPanelApi::createPpanelBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId)
{
    return m_parts.api->createPpanelBalanceRechargeOrder(amountCents, paymentMethodId);
}

QCoro::Task<UserInfoResponse> RealPanelApi::fetchUserInfo() { return m_parts.api->fetchUserInfo(); }
QCoro::Task<> RealPanelApi::startNextSubscriptionPeriod() { return m_parts.api->startNextSubscriptionPeriod(); }
// The calls from here to fetchTrafficLogs go to m_parts.support instead of m_parts.api.
QCoro::Task<InviteCodeResponse> RealPanelApi::fetchInviteCodes() { return m_parts.support->fetchInviteCodes(); }
QCoro::Task<> RealPanelApi::createInviteCode() { return m_parts.support->createInviteCode(); }
QCoro::Task<CommissionRecordsResponse> RealPanelApi::fetchCommissionDetails() { return m_parts.support->fetchCommissionDetails(); }
QCoro::Task<Json> RealPanelApi::fetchWithdrawConfig() { return m_parts.support->fetchWithdrawConfig(); }
QCoro::Task<bool> RealPanelApi::submitWithdraw(QString account, QString method)
{
    return m_parts.support->submitWithdraw(std::move(account), std::move(method));
}
QCoro::Task<bool> RealPanelApi::transferCommission(qint64 amountCents) { return m_parts.support->transferCommission(amountCents); }

QCoro::Task<bool> RealPanelApi::redeemGiftCard(QString code) { return m_parts.support->redeemGiftCard(std::move(code)); }
// A separate call from redeemGiftCard, not a fallback for it: neither tries the other when it
// fails.
QCoro::Task<bool> RealPanelApi::redeemXboardGiftCard(QString code) { return m_parts.support->redeemXboardGiftCard(std::move(code)); }
QCoro::Task<QList<Json>> RealPanelApi::fetchNotices(bool forceRefresh) { return m_parts.support->fetchNotices(forceRefresh); }
QCoro::Task<KnowledgeListResponse> RealPanelApi::fetchKnowledgeList(QString language)
{
    return m_parts.support->fetchKnowledgeList(std::move(language));
}
QCoro::Task<KnowledgeDetailResponse> RealPanelApi::fetchKnowledgeDetail(qint64 id, QString language)
{
    return m_parts.support->fetchKnowledgeDetail(id, std::move(language));
}
QCoro::Task<QList<Ticket>> RealPanelApi::fetchTickets() { return m_parts.support->fetchTickets(); }
QCoro::Task<Ticket> RealPanelApi::fetchTicketDetail(qint64 id) { return m_parts.support->fetchTicketDetail(id); }
QCoro::Task<bool> RealPanelApi::createTicket(QString subject, qint64 level, QString message)
{
    return m_parts.support->createTicket(std::move(subject), level, std::move(message));
}
QCoro::Task<bool> RealPanelApi::replyTicket(qint64 id, QString message) { return m_parts.support->replyTicket(id, std::move(message)); }
QCoro::Task<bool> RealPanelApi::closeTicket(qint64 id) { return m_parts.support->closeTicket(id); }
QCoro::Task<QString> RealPanelApi::checkIn() { return m_parts.support->checkIn(); }
QCoro::Task<QList<TrafficLog>> RealPanelApi::fetchTrafficLogs() { return m_parts.support->fetchTrafficLogs(); }
QCoro::Task<std::optional<MoreLinkConfig>> RealPanelApi::fetchMoreLinkConfig(QString source)
{
    // Goes to a free function and uses none of m_parts; the :: again keeps the member from calling
    // itself.
    return ::fetchMoreLinkConfig(std::move(source));
}

// Hands out a share of the panel state's own cell, not a copy of its value, so the caller sees
// later changes. The three accessors below do the same.
std::shared_ptr<cells::Cell<std::optional<UserInfo>>> RealPanelApi::userInfo() { return m_parts.panel->userInfo; }
std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> RealPanelApi::subscribeInfo() { return m_parts.panel->subscribeInfo; }
std::shared_ptr<cells::Cell<QString>> RealPanelApi::currencySymbol() { return m_parts.panel->currencySymbol; }
std::shared_ptr<cells::Cell<SubscriptionStatus>> RealPanelApi::subscriptionStatus() { return m_parts.panel->subscriptionStatus; }

void RealPanelApi::updateUserInfo(const UserInfo &info) { m_parts.panel->updateUserInfo(info); }
// Not the same as fetchUserInfo above, which asks the client and returns the response. This one
// goes through the panel state and its task carries no value, so a caller reads the outcome from
// the userInfo() cell.
QCoro::Task<> RealPanelApi::refreshUserInfo() { return m_parts.panel->fetchUserInfo(); }
void RealPanelApi::updateSubscribeInfo(const SubscribeInfo &info) { m_parts.panel->updateSubscribeInfo(info); }
QCoro::Task<> RealPanelApi::fetchSubscribeInfo(bool forceRefresh) { return m_parts.panel->fetchSubscribeInfo(forceRefresh); }
QCoro::Task<> RealPanelApi::refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency, bool swallowErrors)
{
    // Four bools in a row: a swapped pair compiles and quietly changes what is refreshed or
    // whether errors come through.
    return m_parts.panel->refreshPanelDataSilently(force, includeSubscribe, includeCurrency, swallowErrors);
}
void RealPanelApi::notifyPaymentSuccess() { m_parts.panel->notifyPaymentSuccess(); }
void RealPanelApi::syncSubscriptionStatus(const SubscribeInfo &info) { m_parts.panel->syncSubscriptionStatus(info); }

// Dereferences the client, so m_parts.api must be set and must stay alive until the task ends.
// funnelError awaits this task and ignores what it throws.
QCoro::Task<> RealPanelApi::navigateToLoginAfterSessionExpired() { return SessionAuth::navigateToLoginAfterSessionExpired(*m_parts.api); }
QCoro::Task<> RealPanelApi::clearLocalPanelSession() { return SessionAuth::clearLocalPanelSession(*m_parts.api); }
QCoro::Task<> RealPanelApi::clearSubscriptionProfile() { return SessionAuth::clearSubscriptionProfile(); }

std::shared_ptr<const RemoteConfig> RealPanelApi::remoteConfig() const
{
    // Null without a config service, which canShowStore takes as a reason to show the store.
    return m_parts.config ? m_parts.config->currentConfig() : nullptr;
}
// The very cell the constructor's lambda counts up, so a reader may keep it even after this object
// is gone.
std::shared_ptr<cells::Cell<quint64>> RealPanelApi::remoteConfigRevision() { return m_configRevision; }

// ---- the run's seam ----

namespace {
// Not owned: setPanelApi only replaces the pointer and deletes nothing. Whoever installs an object
// has to set null or another one before destroying it, or panelApi() would hand out a dangling
// pointer.
PanelApi *g_panelApi = nullptr;
}

PanelApi *panelApi() { return g_panelApi; }
void setPanelApi(PanelApi *api) { g_panelApi = api; }
