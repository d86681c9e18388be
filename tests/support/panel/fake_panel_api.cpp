/*
 * Stands in for the panel API. A request does not answer by itself: hold() parks a promise in
 * m_calls under the method's name, with its arguments, and returns a task that waits on it. The
 * test then finds the call by that name and settles it with JSON, with no value or with an error.
 * Methods that need no answer go through record() and count as settled from the start. The cells
 * for user, subscription, status and config are separate state, which settling a request does not
 * change.
 */
#include "support/panel/fake_panel_api.h"

#include <type_traits>

namespace {

// Reads a pending call's result from JSON.
template <typename T>
T fakeResultFromJson(const Json &value)
{
    // Chosen at compile time, so only the branch for T is instantiated; types that need no special
    // reading fall through to T::fromJson at the end.
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, QString>) {
        // Other values are turned into their JSON text, so the number 42 answers a string request
        // as the text 42.
        return value.is_string() ? value.get<QString>() : json::dump(value);
    } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, bool>) {
        // Throws on a mismatched type, such as a string for a number; hold() turns that into a
        // failed call.
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, PpanelOrderCreation>) {
        PpanelOrderCreation out;
        const Json &checkout = json::at(value, "checkout");
        // A null leaves the field at its default, so a test can answer with a checkout, an order
        // number or both.
        if (!checkout.is_null())
            out.checkout = checkout;
        const Json &orderNo = json::at(value, "orderNo");
        if (orderNo.is_string())
            out.orderNo = orderNo.get<QString>();
        return out;
    } else if constexpr (std::is_same_v<T, CaptchaResult>) {
        CaptchaResult out;
        const Json &id = json::at(value, "id");
        if (id.is_string())
            out.id = id.get<QString>();
        const Json &image = json::at(value, "image");
        // The picture is given as base64, since JSON cannot carry raw bytes: "QUJD" becomes the
        // three bytes ABC.
        if (image.is_string())
            out.imageBytes = QByteArray::fromBase64(image.get<QString>().toLatin1());
        return out;
    } else if constexpr (std::is_same_v<T, PpanelOrderPre>) {
        return PpanelOrderPre::fromData(value);
    } else if constexpr (std::is_same_v<T, QList<PaymentMethod>>) {
        QList<PaymentMethod> out;
        // Iterating over a JSON null yields nothing, so null and an empty array both give an empty
        // list.
        for (const auto &row : value)
            out.append(PaymentMethod::fromJson(row));
        return out;
    } else if constexpr (std::is_same_v<T, QList<TrafficLog>>) {
        QList<TrafficLog> out;
        for (const auto &row : value)
            out.append(TrafficLog::fromJson(row));
        return out;
    } else if constexpr (std::is_same_v<T, QList<Ticket>>) {
        QList<Ticket> out;
        for (const auto &row : value)
            out.append(Ticket::fromJson(row));
        return out;
    } else if constexpr (std::is_same_v<T, QList<Json>>) {
        QList<Json> out;
        for (const auto &row : value)
            out.append(row);
        return out;
    } else if constexpr (std::is_same_v<T, std::optional<MoreLinkConfig>>) {
        // Null is a valid answer here and completes the call with an empty optional.
        if (value.is_null())
            return std::nullopt;
        return MoreLinkConfig::fromJson(value);
    } else {
        return T::fromJson(value);
    }
}

// An absent value becomes an invalid QVariant. It keeps its slot, so later arguments stay at fixed
// positions, and it can be told apart from an empty string.
QVariant optionalArg(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// The cells start empty or at their defaults, apart from the currency sign; the config revision
// starts at 0 and is raised by setRemoteConfig().
FakePanelApi::FakePanelApi(QObject *parent)
    : QObject(parent),
      m_userInfo(std::make_shared<cells::Cell<std::optional<UserInfo>>>(QStringLiteral("userInfo"))),
      m_subscribeInfo(std::make_shared<cells::Cell<std::optional<SubscribeInfo>>>(QStringLiteral("subscribeInfo"))),
      m_currency(std::make_shared<cells::Cell<QString>>(QStringLiteral("currencySymbol"), QStringLiteral("¥"))),
      m_status(std::make_shared<cells::Cell<SubscriptionStatus>>(QStringLiteral("subscriptionStatus"))),
      m_configRevision(std::make_shared<cells::Cell<quint64>>(QStringLiteral("remoteConfigRevision"), 0))
{
}

FakePanelApi::~FakePanelApi() = default;

// Names in call order, settled and pending alike, with one entry for each call.
QStringList FakePanelApi::calls() const
{
    QStringList out;
    for (const auto &call : m_calls)
        out.append(call->op);
    return out;
}

int FakePanelApi::callCount(const QString &op) const
{
    int n = 0;
    for (const auto &call : m_calls)
        n += call->op == op ? 1 : 0;
    return n;
}

int FakePanelApi::pendingCount(const QString &op) const
{
    int n = 0;
    for (const auto &call : m_calls)
        n += call->op == op && !call->settled ? 1 : 0;
    return n;
}

// nth counts from 0 among the calls of op, settled or not. An empty list is returned when there
// are too few, which looks the same as a call without arguments, so check callCount() where that
// matters.
QVariantList FakePanelApi::args(const QString &op, int nth) const
{
    for (const auto &call : m_calls) {
        if (call->op != op)
            continue;
        if (nth-- == 0)
            return call->args;
    }
    return {};
}

// Pending calls stay, because the test can settle a call only while it is in the list. Positions
// for args() shift, as the settled calls before them are gone.
void FakePanelApi::clearCalls()
{
    std::erase_if(m_calls, [](const auto &call) { return call->settled; });
}

// Drops pending calls as well, so they can no longer be settled through this object. The currency
// and the remote config keep their values.
void FakePanelApi::reset()
{
    m_calls.clear();
    m_token = true;
    m_userInfo->set(std::nullopt);
    m_subscribeInfo->set(std::nullopt);
    m_status->set(SubscriptionStatus{});
}

// nth counts only the unsettled calls of op, so positions move up as calls are settled: with two
// logins open, settling number 0 twice answers both in order. The list owns the returned call,
// which stays at its address until it is erased, even when further calls are added.
FakePanelApi::Call *FakePanelApi::pending(const QString &op, int nth)
{
    for (const auto &call : m_calls) {
        if (call->op != op || call->settled)
            continue;
        if (nth-- == 0)
            return call.get();
    }
    return nullptr;
}

bool FakePanelApi::completeVoid(const QString &op, int nth)
{
    auto *call = pending(op, nth);
    // Refuses a call that expects a value, as completeVoid is set only by hold<void>.
    if (!call || !call->completeVoid)
        return false;
    // Marked first, so that code resumed by the completion already sees this call as answered.
    call->settled = true;
    return call->completeVoid();
}

// Also settles calls without a result, where the value is ignored. The return is false when no
// call of op is pending at nth, otherwise what the promise reports.
bool FakePanelApi::completeJson(const QString &op, const Json &value, int nth)
{
    auto *call = pending(op, nth);
    if (!call)
        return false;
    if (call->completeVoid) {
        call->settled = true;
        return call->completeVoid();
    }
    call->settled = true;
    return call->completeJson(value);
}

bool FakePanelApi::completeJsonText(const QString &op, const QString &jsonText, int nth)
{
    return completeJson(op, json::parse(jsonText), nth);
}

// Fails the call with a MessageException carrying the text; failWith() takes any other exception.
bool FakePanelApi::fail(const QString &op, const QString &text, int nth)
{
    return failWith(op, std::make_exception_ptr(MessageException(text)), nth);
}

// Works for calls with and without a result, as hold() sets the fail callback on both.
bool FakePanelApi::failWith(const QString &op, std::exception_ptr error, int nth)
{
    auto *call = pending(op, nth);
    if (!call)
        return false;
    call->settled = true;
    return call->fail(std::move(error));
}

// The config is stored before the revision goes up, so a watcher that reads it on the change gets
// the new one. The revision rises even when the same config is given again.
void FakePanelApi::setRemoteConfig(std::shared_ptr<const RemoteConfig> config)
{
    m_config = std::move(config);
    m_configRevision->set(m_configRevision->value() + 1);
}

void FakePanelApi::setRemoteConfigJsonText(const QString &jsonText)
{
    const Json value = json::parse(jsonText);
    // JSON null, or a parse marked as discarded, clears the config, and that raises the revision
    // too.
    if (value.is_null() || value.is_discarded())
        setRemoteConfig(nullptr);
    else
        setRemoteConfig(std::make_shared<const RemoteConfig>(RemoteConfig::fromJson(value)));
}

// Sets the cell without leaving an entry in calls(), unlike updateSubscribeInfo(); JSON null
// empties it.
void FakePanelApi::setSubscribeInfoJsonText(const QString &jsonText)
{
    const Json value = json::parse(jsonText);
    if (value.is_null() || value.is_discarded())
        m_subscribeInfo->set(std::nullopt);
    else
        m_subscribeInfo->set(SubscribeInfo::fromJson(value));
}

// Sets the cell without an entry in calls(), so state prepared by a test is not mistaken for an
// update made by the code it checks.
void FakePanelApi::setUserInfoJsonText(const QString &jsonText)
{
    const Json value = json::parse(jsonText);
    if (value.is_null() || value.is_discarded())
        m_userInfo->set(std::nullopt);
    else
        m_userInfo->set(UserInfo::fromJson(value));
}

// For operations that need no answer. The call is stored as settled, so it shows in calls() and
// args(), pending() passes over it, and clearCalls() drops it. Its promise and callbacks stay
// unset.
void FakePanelApi::record(QString op, QVariantList args)
{
    auto call = std::make_unique<Call>();
    call->op = std::move(op);
    call->args = std::move(args);
    call->settled = true;
    m_calls.push_back(std::move(call));
}

// Parks one request until the test settles it. This is an ordinary function, not a coroutine, so
// the call is already listed when the task is returned. The call, its callbacks and the task each
// hold a copy of the promise and rely on the copies sharing one result.
template <typename T>
QCoro::Task<T> FakePanelApi::hold(QString op, QVariantList args)
{
    Promise<T> promise;
    auto call = std::make_unique<Call>();
    call->op = std::move(op);
    call->args = std::move(args);
    call->promise = promise;
    call->fail = [promise](std::exception_ptr error) { return promise.fail(std::move(error)); };
    // One of the two completions is set, depending on whether T is void, and the complete
    // functions tell the kinds apart by that.
    if constexpr (std::is_void_v<T>) {
        call->completeVoid = [promise]() { return promise.complete(); };
    } else {
        call->completeJson = [promise](const Json &value) {
            // JSON that does not fit T throws in the reader. The waiting code receives it as the
            // failure of its request, instead of the exception escaping into the test that called
            // completeJson().
            try {
                return promise.complete(fakeResultFromJson<T>(value));
            } catch (...) {
                return promise.fail(std::current_exception());
            }
        };
    }
    m_calls.push_back(std::move(call));
    // The promise is a parameter and not a capture: a coroutine copies its parameters into its own
    // frame, while captures would be gone with this temporary lambda as soon as hold() returns.
    return [](Promise<T> p) -> QCoro::Task<T> {
        if constexpr (std::is_void_v<T>) {
            co_await p;
        } else {
            T value = co_await p;
            co_return value;
        }
    }(promise);
}

QCoro::Task<bool> FakePanelApi::checkAvailability(bool forceRefresh)
{
    return hold<bool>(QStringLiteral("checkAvailability"), {forceRefresh});
}
QCoro::Task<> FakePanelApi::refreshRemoteConfigSilently()
{
    // Finishes at once and leaves the config as it is; a test that wants a new one calls
    // setRemoteConfig().
    record(QStringLiteral("refreshRemoteConfigSilently"), {});
    co_return;
}
QCoro::Task<Json> FakePanelApi::login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                                      std::optional<QString> cfToken)
{
    // Absent captcha values keep their slots, so cfToken is at index 4 whether or not the others
    // were given.
    return hold<Json>(QStringLiteral("login"), {email, password, optionalArg(captcha), optionalArg(captchaId), optionalArg(cfToken)});
}
QCoro::Task<Json> FakePanelApi::fetchEmailWhitelistConfig() { return hold<Json>(QStringLiteral("fetchEmailWhitelistConfig"), {}); }
QCoro::Task<CaptchaResult> FakePanelApi::fetchPpanelCaptchaGenerate()
{
    return hold<CaptchaResult>(QStringLiteral("fetchPpanelCaptchaGenerate"), {});
}

QCoro::Task<> FakePanelApi::sendEmailVerify(QString email, bool forPasswordReset)
{
    return hold<void>(QStringLiteral("sendEmailVerify"), {email, forPasswordReset});
}
QCoro::Task<> FakePanelApi::resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                          QString email, QString emailCode, QString password)
{
    const auto orNull = [](const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); };
    // Recorded in parameter order: the three optional values come first, which puts email at index
    // 3 and password at 5.
    return hold<void>(QStringLiteral("resetPassword"), {orNull(captcha), orNull(captchaId), orNull(cfToken), email, emailCode, password});
}
QCoro::Task<bool> FakePanelApi::changePassword(QString oldPassword, QString newPassword)
{
    return hold<bool>(QStringLiteral("changePassword"), {oldPassword, newPassword});
}
QCoro::Task<Json> FakePanelApi::registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId,
                                                std::optional<QString> cfToken, QString email, std::optional<QString> emailCode,
                                                QString inviteCode, QString password, std::optional<QString> recaptcha)
{
    const auto orNull = [](const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); };
    // Eight slots in parameter order, with email at index 3 and password at 6. A missing emailCode
    // still takes slot 4.
    return hold<Json>(QStringLiteral("registerAccount"), {orNull(captcha), orNull(captchaId), orNull(cfToken), email, orNull(emailCode),
                                                          inviteCode, password, orNull(recaptcha)});
}

QCoro::Task<PlanResponse> FakePanelApi::fetchPlans() { return hold<PlanResponse>(QStringLiteral("fetchPlans"), {}); }
QCoro::Task<PlanDetail> FakePanelApi::fetchPlanDetail(qint64 planId)
{
    return hold<PlanDetail>(QStringLiteral("fetchPlanDetail"), {planId});
}
QCoro::Task<Json> FakePanelApi::checkCoupon(QString code, qint64 planId)
{
    return hold<Json>(QStringLiteral("checkCoupon"), {code, planId});
}
QCoro::Task<PpanelOrderPre> FakePanelApi::previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId,
                                                             qint64 paymentId)
{
    QVariantList args{optionalArg(couponCode), quantity, planId};
    // The payment id is added only when it is not 0, so args() has three entries for a preview
    // without one and four with one; index 3 exists only then.
    if (paymentId != 0)
        args << paymentId;
    return hold<PpanelOrderPre>(QStringLiteral("previewPpanelOrder"), args);
}

QCoro::Task<QString> FakePanelApi::createOrder(qint64 planId, QString period, std::optional<QString> couponCode)
{
    return hold<QString>(QStringLiteral("createOrder"), {planId, period, optionalArg(couponCode)});
}
QCoro::Task<PpanelOrderCreation> FakePanelApi::createPpanelPlanOrderWithPayment(std::optional<QString> couponCode, qint64 paymentMethodId,
                                                                                QString period, qint64 planId,
                                                                                std::optional<qint64> quantity)
{
    // A missing quantity is recorded as an invalid QVariant at index 4, so a test can tell it from
    // an explicit number.
    return hold<PpanelOrderCreation>(QStringLiteral("createPpanelPlanOrderWithPayment"),
                                     {optionalArg(couponCode), paymentMethodId, period, planId,
                                      quantity ? QVariant(*quantity) : QVariant()});
}
QCoro::Task<OrderResponse> FakePanelApi::fetchOrders() { return hold<OrderResponse>(QStringLiteral("fetchOrders"), {}); }
QCoro::Task<OrderDetail> FakePanelApi::fetchOrderDetail(QString tradeNo)
{
    return hold<OrderDetail>(QStringLiteral("fetchOrderDetail"), {tradeNo});
}
QCoro::Task<QList<PaymentMethod>> FakePanelApi::fetchPaymentMethods()
{
    return hold<QList<PaymentMethod>>(QStringLiteral("fetchPaymentMethods"), {});
}
QCoro::Task<Json> FakePanelApi::submitPayment(QString tradeNo, qint64 paymentMethodId)
{
    // A Json result is handed through unread, so the test's answer reaches the caller in the shape
    // it was given.
    return hold<Json>(QStringLiteral("submitPayment"), {tradeNo, paymentMethodId});
}
QCoro::Task<qint64> FakePanelApi::checkOrderStatus(QString tradeNo)
{
    // Each check parks a call of its own, so code that polls is stepped by answering the checks
    // one after another.
    return hold<qint64>(QStringLiteral("checkOrderStatus"), {tradeNo});
}
QCoro::Task<bool> FakePanelApi::cancelOrder(QString tradeNo) { return hold<bool>(QStringLiteral("cancelOrder"), {tradeNo}); }
QCoro::Task<QString> FakePanelApi::createBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId)
{
    return hold<QString>(QStringLiteral("createBalanceRechargeOrder"), {amountCents, paymentMethodId});
}
// Takes the same arguments as createBalanceRechargeOrder() but is answered with an object holding
// orderNo and checkout, where that one takes a string.
QCoro::Task<PpanelOrderCreation> FakePanelApi::createPpanelBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId)
{
    return hold<PpanelOrderCreation>(QStringLiteral("createPpanelBalanceRechargeOrder"), {amountCents, paymentMethodId});
}

// The answer goes to the caller alone and does not set the user info cell.
QCoro::Task<UserInfoResponse> FakePanelApi::fetchUserInfo() { return hold<UserInfoResponse>(QStringLiteral("fetchUserInfo"), {}); }
QCoro::Task<> FakePanelApi::startNextSubscriptionPeriod() { return hold<void>(QStringLiteral("startNextSubscriptionPeriod"), {}); }
QCoro::Task<InviteCodeResponse> FakePanelApi::fetchInviteCodes()
{
    return hold<InviteCodeResponse>(QStringLiteral("fetchInviteCodes"), {});
}
QCoro::Task<> FakePanelApi::createInviteCode() { return hold<void>(QStringLiteral("createInviteCode"), {}); }
QCoro::Task<CommissionRecordsResponse> FakePanelApi::fetchCommissionDetails()
{
    return hold<CommissionRecordsResponse>(QStringLiteral("fetchCommissionDetails"), {});
}
QCoro::Task<Json> FakePanelApi::fetchWithdrawConfig() { return hold<Json>(QStringLiteral("fetchWithdrawConfig"), {}); }
QCoro::Task<bool> FakePanelApi::submitWithdraw(QString account, QString method)
{
    return hold<bool>(QStringLiteral("submitWithdraw"), {account, method});
}
QCoro::Task<bool> FakePanelApi::transferCommission(qint64 amountCents)
{
    return hold<bool>(QStringLiteral("transferCommission"), {amountCents});
}

QCoro::Task<bool> FakePanelApi::redeemGiftCard(QString code) { return hold<bool>(QStringLiteral("redeemGiftCard"), {code}); }
// Recorded under a name of its own, so a test can tell which of the two gift card requests was
// made.
QCoro::Task<bool> FakePanelApi::redeemXboardGiftCard(QString code)
{
    return hold<bool>(QStringLiteral("redeemXboardGiftCard"), {code});
}
QCoro::Task<QList<TrafficLog>> FakePanelApi::fetchTrafficLogs() { return hold<QList<TrafficLog>>(QStringLiteral("fetchTrafficLogs"), {}); }
QCoro::Task<QList<Json>> FakePanelApi::fetchNotices(bool forceRefresh)
{
    // Nothing is cached here: forceRefresh is only recorded, and each call waits for its own
    // answer.
    return hold<QList<Json>>(QStringLiteral("fetchNotices"), {forceRefresh});
}
QCoro::Task<KnowledgeListResponse> FakePanelApi::fetchKnowledgeList(QString language)
{
    return hold<KnowledgeListResponse>(QStringLiteral("fetchKnowledgeList"), {language});
}
QCoro::Task<KnowledgeDetailResponse> FakePanelApi::fetchKnowledgeDetail(qint64 id, QString language)
{
    return hold<KnowledgeDetailResponse>(QStringLiteral("fetchKnowledgeDetail"), {id, language});
}
QCoro::Task<QList<Ticket>> FakePanelApi::fetchTickets() { return hold<QList<Ticket>>(QStringLiteral("fetchTickets"), {}); }
QCoro::Task<Ticket> FakePanelApi::fetchTicketDetail(qint64 id) { return hold<Ticket>(QStringLiteral("fetchTicketDetail"), {id}); }
QCoro::Task<bool> FakePanelApi::createTicket(QString subject, qint64 level, QString message)
{
    return hold<bool>(QStringLiteral("createTicket"), {subject, level, message});
}
QCoro::Task<bool> FakePanelApi::replyTicket(qint64 id, QString message) { return hold<bool>(QStringLiteral("replyTicket"), {id, message}); }
QCoro::Task<bool> FakePanelApi::closeTicket(qint64 id) { return hold<bool>(QStringLiteral("closeTicket"), {id}); }
QCoro::Task<QString> FakePanelApi::checkIn() { return hold<QString>(QStringLiteral("checkIn"), {}); }
QCoro::Task<std::optional<MoreLinkConfig>> FakePanelApi::fetchMoreLinkConfig(QString source)
{
    return hold<std::optional<MoreLinkConfig>>(QStringLiteral("fetchMoreLinkConfig"), {source});
}

void FakePanelApi::updateUserInfo(const UserInfo &info)
{
    // Recorded before the cell changes, so a watcher already finds the call. The info is not among
    // the arguments and has to be read from the cell.
    record(QStringLiteral("updateUserInfo"), {});
    m_userInfo->set(info);
}
// Settling this does not change the cell; a test that plays a successful refresh sets the user
// info first and then completes the call.
QCoro::Task<> FakePanelApi::refreshUserInfo() { return hold<void>(QStringLiteral("refreshUserInfo"), {}); }
void FakePanelApi::updateSubscribeInfo(const SubscribeInfo &info)
{
    record(QStringLiteral("updateSubscribeInfo"), {});
    m_subscribeInfo->set(info);
}
QCoro::Task<> FakePanelApi::fetchSubscribeInfo(bool forceRefresh)
{
    // Has no result to carry the data, so a test puts it into the cell before it completes the
    // call.
    return hold<void>(QStringLiteral("fetchSubscribeInfo"), {forceRefresh});
}
QCoro::Task<> FakePanelApi::refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency, bool swallowErrors)
{
    // The four flags are recorded in parameter order but not acted on: a call the test fails
    // reaches the caller as an error even when swallowErrors is true.
    return hold<void>(QStringLiteral("refreshPanelDataSilently"), {force, includeSubscribe, includeCurrency, swallowErrors});
}
void FakePanelApi::notifyPaymentSuccess() { record(QStringLiteral("notifyPaymentSuccess"), {}); }
void FakePanelApi::syncSubscriptionStatus(const SubscribeInfo &info)
{
    // Only the plan id is recorded, while the status cell is worked out from the whole info by
    // subscriptionStatusFromInfo().
    record(QStringLiteral("syncSubscriptionStatus"), {QVariant(info.plan.id)});
    m_status->set(subscriptionStatusFromInfo(info));
}

QCoro::Task<> FakePanelApi::navigateToLoginAfterSessionExpired()
{
    record(QStringLiteral("navigateToLoginAfterSessionExpired"), {});
    // QCoro tasks start eagerly, so this empty coroutine is finished when it is returned. A test
    // looks for the name in calls(); trying to settle it returns false, as nothing is pending.
    return []() -> QCoro::Task<> { co_return; }();
}
QCoro::Task<> FakePanelApi::clearLocalPanelSession()
{
    // Only recorded: the user, subscription and status cells keep their values until the test
    // changes them.
    record(QStringLiteral("clearLocalPanelSession"), {});
    return []() -> QCoro::Task<> { co_return; }();
}
QCoro::Task<> FakePanelApi::clearSubscriptionProfile()
{
    // The subscription info and status cells are left alone here as well, so a test checks for the
    // call and not for emptied cells.
    record(QStringLiteral("clearSubscriptionProfile"), {});
    return []() -> QCoro::Task<> { co_return; }();
}
