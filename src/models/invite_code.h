#pragma once
// Invite codes, invite statistics and commission records of the account
// centre. Readers throw std::invalid_argument when a value has the wrong kind.

#include "foundation/json.h"

#include <QList>
#include <QString>

struct InviteCode {
    qint64 id = 0;
    qint64 userId = 0;
    QString code;
    qint64 status = 0;
    qint64 pv = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static InviteCode fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const InviteCode &) const = default;
};

struct InviteCodeResponse {
    QList<InviteCode> codes;
    // 0 invited users, 1 total commission (cents), 2 pending commission
    // (cents), 3 commission rate (percent); further entries are carried.
    QList<qint64> stat;

    static InviteCodeResponse fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const InviteCodeResponse &) const = default;
};

struct CommissionRecord {
    qint64 id = 0;
    QString tradeNo;
    qint64 orderAmount = 0;
    qint64 getAmount = 0;
    qint64 createdAt = 0;

    static CommissionRecord fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const CommissionRecord &) const = default;
};

struct CommissionRecordsResponse {
    QList<CommissionRecord> data;
    qint64 total = 0;

    static CommissionRecordsResponse fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const CommissionRecordsResponse &) const = default;
};
