#pragma once
// The rules of the invite page that need no panel: the invite link, the text
// a copy puts on the clipboard, the statistics boxes, the transfer amount and
// the withdrawal methods of the panel's configuration.

#include "foundation/json.h"

#include <QString>
#include <QStringList>

#include <optional>

struct RemoteConfig;

// The link a code is shared with. config: the held remote configuration
// (none before the first load); baseUrl: the API root in use (none when not
// known). Its "InviteLink" wins; otherwise the panel host's origin, "/#/",
// "register?code=" (or, for the second dialect, "auth?invite=") and the code;
// the bare code when neither is known. The code goes in unchanged.
QString generateInviteLink(const QString &code, const RemoteConfig *config, const std::optional<QString> &baseUrl);

// What "copy" puts on the clipboard: the link when "InviteLink" is set, else
// the bare code. Needs a configuration (check for one first).
QString inviteCopyText(const QString &code, const RemoteConfig &config, const std::optional<QString> &baseUrl);

// The four boxes of the statistics card. A position the panel did not send
// reads "–".
struct InviteStatTexts {
    QString inviteCount;       // position 0, a count
    QString commissionRate;    // position 3, a percent: "20%"
    QString totalCommission;   // position 1, money
    QString pendingCommission; // position 2, money
};
InviteStatTexts inviteStatTexts(const QList<qint64> &stat, const QString &symbol);

// A transfer amount typed in currency units, read into whole cents: at most
// two decimals, above zero and at most the commission balance. On refusal
// `error` holds the text to show and `cents` is none.
struct TransferAmount {
    std::optional<qint64> cents;
    QString error;
};
TransferAmount parseTransferAmount(const QString &input, qint64 balanceCents);

// The withdrawal methods of the withdraw configuration ("withdraw_methods",
// each element's text form, in order); none when the entry is missing or
// not a list.
std::optional<QStringList> withdrawMethodsFrom(const Json &config);
// The configuration offers withdrawal with one free text for the method and
// the account ("withdraw_free_text" true: the second dialect's servers take
// free text and send no list of methods).
bool withdrawTakesFreeText(const Json &config);
