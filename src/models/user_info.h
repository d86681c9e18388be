#pragma once
// The signed-in user's account as the client holds it, read tolerantly from
// the panel's answers of either dialect.

#include "foundation/json.h"

#include <QString>

#include <optional>

namespace paneljson {
// The integer text rule of the account records: trimmed; an optional sign
// followed by decimal digits or by "0x" and hexadecimal digits.
std::optional<qint64> parseIntegerText(const QString &text, bool trim = true);
} // namespace paneljson

struct UserInfo {
    QString email;
    QString uuid;
    qint64 balance = 0;           // cents
    qint64 commissionBalance = 0; // cents

    static UserInfo fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const UserInfo &) const = default;
};

// The best e-mail-like identifier of a panel user object.
QString resolveUserEmailFromPanelJson(const Json &json);
// None: 0; an integer as it is; other numbers truncated; integer texts parsed (else 0).
qint64 _userInfoInt(const Json &value);

struct UserInfoResponse {
    UserInfo data;
    static UserInfoResponse fromJson(const Json &json);
    bool operator==(const UserInfoResponse &) const = default;
};
