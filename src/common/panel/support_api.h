#pragma once
// Account-centre and support operations of the panel client, for both
// dialects: invites and commission, tickets, knowledge base, gift cards,
// check-in, notices and the traffic log. Each operation takes the session
// token from the ApiService, asks it for the dialect, sends that dialect's
// request on its web client and turns every failure into the operation's
// user-facing text (thrown as MessageException).

#include "common/panel/api_service.h"
#include "models/invite_code.h"
#include "models/knowledge.h"
#include "models/ticket.h"
#include "models/traffic_log.h"

#include <QList>
#include <QTimeZone>

class SupportApi {
public:
    explicit SupportApi(ApiService &api) : m_api(api) {}

    // ---- invites and commission ----
    QCoro::Task<InviteCodeResponse> fetchInviteCodes();
    // Never replayed: a replayed request could create a second code.
    QCoro::Task<> createInviteCode();
    QCoro::Task<CommissionRecordsResponse> fetchCommissionDetails();
    QCoro::Task<Json> fetchWithdrawConfig();
    QCoro::Task<bool> submitWithdraw(QString account, QString method);
    QCoro::Task<bool> transferCommission(qint64 amountCents);

    // ---- tickets ----
    QCoro::Task<QList<Ticket>> fetchTickets();
    QCoro::Task<Ticket> fetchTicketDetail(qint64 id);
    QCoro::Task<bool> createTicket(QString subject, qint64 level, QString message);
    QCoro::Task<bool> replyTicket(qint64 id, QString message);
    QCoro::Task<bool> closeTicket(qint64 id);
    static QString ticketStatusText(qint64 status);
    static QString ticketLevelText(qint64 level);

    // ---- knowledge, gift cards, check-in ----
    QCoro::Task<KnowledgeListResponse> fetchKnowledgeList(QString language);
    QCoro::Task<KnowledgeDetailResponse> fetchKnowledgeDetail(qint64 id, QString language);
    QCoro::Task<bool> redeemGiftCard(QString code);
    QCoro::Task<bool> redeemXboardGiftCard(QString code);
    // Never replayed. Gives the text to show.
    QCoro::Task<QString> checkIn();

    // ---- notices and traffic ----
    static constexpr qint64 kNoticeCacheMs = 60'000;
    // Cached for 60 s; concurrent callers share one fetch. A fetch that
    // finishes after the cache was cleared (sign-out, host change) is not kept.
    QCoro::Task<QList<Json>> fetchNotices(bool forceRefresh = false);
    QCoro::Task<QList<TrafficLog>> fetchTrafficLogs();
    // The zone whose midnight dates a traffic row given only as a date.
    void setTimeZone(QTimeZone zone) { m_zone = std::move(zone); }
    // The second dialect's announcement read (as legacy notice objects) and
    // its subscription read, which remembers the subscription row id the
    // traffic statistics ask for; installed with the subscription operations.
    void setPpanelNoticeReader(std::function<QCoro::Task<QList<Json>>()> reader) { m_ppanelNotices = std::move(reader); }
    void setPpanelSubscribeReader(std::function<QCoro::Task<>()> reader) { m_ppanelSubscribe = std::move(reader); }

private:
    // A route: without a session it fails with notSignedIn at once; the body
    // runs under panelroute::run with the route's fallback text.
    template <typename T>
    QCoro::Task<T> route(QString notSignedIn, QString fallback, std::function<QCoro::Task<T>()> body,
                         std::function<void(const std::exception_ptr &)> onFailure = {});
    QCoro::Task<QList<Json>> performFetchNotices();
    QCoro::Task<HttpResponse> send(RequestOptions options);
    // Sends the request of the dialect in use.
    QCoro::Task<HttpResponse> sendFor(RequestOptions ppanel, RequestOptions primary);
    // A write judged the second dialect's way (a succeeding envelope) or the
    // primary's (panelroute::judgeWrite, "data" a boolean or number).
    QCoro::Task<bool> write(RequestOptions ppanel, RequestOptions primary, QString serverError, bool strictMessage);
    // A gift-card redemption at path (below "user/"), the code sent as field.
    QCoro::Task<bool> redeem(QString path, const char *field, QString code, bool (*succeeded)(const HttpResponse &));
    QCoro::Task<Json> ppanelUserInfo();

    ApiService &m_api;
    std::function<QCoro::Task<QList<Json>>()> m_ppanelNotices;
    std::function<QCoro::Task<>()> m_ppanelSubscribe;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::optional<QList<Json>> m_noticeCache;
    qint64 m_noticeCacheAtMs = 0;
    quint64 m_noticeCacheGeneration = 0;
    std::optional<Promise<QList<Json>>> m_noticeInFlight;
    quint64 m_noticeInFlightGeneration = 0;
};

// Second-dialect conversions to the primary dialect's JSON (pure).
namespace PpanelSupportAdapters {
// Ticket state: 1 and 2 (pending, waiting for the user) open, 3 processed,
// 4 and above closed, anything else open.
qint64 legacyTicketStatus(qint64 status);
Json ticketRowToLegacyJson(const Json &row);
qint64 inferTicketReplyStatus(const Json &row);
bool followIsFromUser(const Json &follow);
Json followRowToLegacyMessage(const Json &follow, qint64 ticketId, qint64 userId);
Json documentsEnvelopeToLegacyKnowledgeData(const Json &body);
QString documentCategory(const Json &row);
Json documentToLegacyKnowledgeDetail(const Json &document, const QString &language);
QList<Json> trafficLogMapsFromTrafficStatsResponse(const Json &body, const QTimeZone &zone);
Json trafficLogMapFromRow(const Json &row, const QTimeZone &zone);
Json inviteJson(const Json &user, const Json &affiliate, const Json &site);
Json commissionJson(const Json &body);
Json withdrawConfig(const Json &site);
} // namespace PpanelSupportAdapters
