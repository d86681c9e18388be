#pragma once
// The second dialect's account data: the user, the subscription row and its
// subscription addresses, announcements as legacy notices. Pure converters;
// the routes are members of PpanelHttp.

#include "foundation/json.h"
#include "models/subscribe_info.h"
#include "models/user_info.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace PpanelAdapters {

UserInfoResponse userToUserInfoResponse(const Json &body);
// Remembers the chosen row in PpanelHttp::cachedUserSubscribe{Id,Row}.
SubscribeResponse userSubscribeListToSubscribeResponse(const Json &body, const QString &base, const std::optional<Json> &siteData);
std::optional<Json> _firstSubscribeRow(const std::optional<Json> &rows);
Json subscribeEnvelopeFromRow(const Json &row, const QString &base, const std::optional<Json> &siteData);
Json _planMapFromRow(const Json &row);
std::optional<qint64> _expiredAtFromRow(const Json &row);
std::optional<QString> resolveSubscribeUrl(const QString &base, const Json &row, const std::optional<Json> &siteData);
QStringList resolveSubscribeUrlCandidates(const QString &base, const QStringList &extraHosts, const Json &row,
                                          const std::optional<Json> &siteData, const std::optional<QString> &subscribeType);
QStringList _collectSubscribeDomains(const QString &base, const QStringList &extraHosts, const std::optional<Json> &siteData);
std::optional<QString> _hostFromApiBase(const QString &base);
// The token goes into the address percent-encoded; a pan-domain address needs
// a token that is one DNS label, else there is none.
std::optional<QString> _buildSubscribeUrlForDomain(const QString &hostEntry, bool panDomain, const QString &path, const QString &token,
                                                   const std::optional<QString> &type);
QString defaultSubscribeClientPath(const QString &base);
Json announcementRowsFromEnvelope(const Json &body);
Json announcementRowToLegacyNoticeJson(const Json &row);

} // namespace PpanelAdapters
