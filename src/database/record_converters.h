#pragma once
// Conversions between the application's records and the table rows.

#include "database/rows.h"

#include "models/profile.h"
#include "models/rule.h"
#include "models/script.h"

// The rule's order is its link's order key, which the queries supply.
Rule toRule(const RawRule &row, std::optional<QString> order);
// The rule row; the order key is not part of it (it goes into the link).
RawRule toRawRule(const Rule &rule);

// Throws UnimplementedError for a type text the core does not know.
ProxyGroup toProxyGroup(const RawProxyGroup &row);
// profile_id is the group's own, else the given one; order the given one,
// else the group's own.
RawProxyGroup toRawProxyGroup(const ProxyGroup &group, std::optional<qint64> profileId = std::nullopt,
                              std::optional<QString> order = std::nullopt);

// Times keep whole seconds (read back as local time); the update period whole
// milliseconds. order is the given one, else the profile's own.
Profile toProfile(const RawProfile &row);
RawProfile toRawProfile(const Profile &profile, std::optional<qint64> order = std::nullopt);

ProfileRuleLink toLink(const RawProfileRuleLink &row);
// Stored under its key; order is the given one, else the link's own.
RawProfileRuleLink toRawLink(const ProfileRuleLink &link, std::optional<QString> order = std::nullopt);

// The save time keeps whole seconds (read back as local time).
Script toScript(const RawScript &row);
RawScript toRawScript(const Script &script);
