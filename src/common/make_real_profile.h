#pragma once
// The final core configuration: one profile's configuration (as the core
// resolved it) with the settings the application owns forced over it (ports,
// TUN, DNS, controller keys, provider cache paths, User-Agent), the final rule
// list and proxy groups, written as YAML with its MD5. Runs on a background
// worker with its own copy of the input.

#include "foundation/json.h"
#include "models/clash_config.h"
#include "models/rule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The input of the build (the fields of the profile build state).
struct MakeRealProfileInput {
    // The profiles folder; provider caches go below its "providers" folder.
    QString profilesPath;
    qint64 profileId = 0;
    // The profile's configuration map, in the order of its keys.
    Json rawConfig = Json::object();
    // The user's settings patch, its TUN block already in effective form.
    PatchClashConfig realPatchConfig;
    bool overrideDns = false;
    bool appendSystemDns = false;
    // Custom proxy groups and rules (custom overwrite only, else empty).
    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    // Rules put before the profile's own (standard overwrite only, else empty).
    QList<Rule> addedRules;
    // The subscription User-Agent, used when the patch sets none.
    QString defaultUA;
    // Zero or one "user:password" entry for the local proxy ports.
    QStringList authentication;
    // Target for added rules whose target is the placeholder MATCH.
    std::optional<QString> matchTarget;
    // Secret of the core's external controller, written as "secret" (empty
    // when none is given). See ensureControllerSecret.
    QString controllerSecret;
};

struct RealProfile {
    QString md5;
    QString yaml;
    // Diagnostic counts of the build, also printed to the console output.
    QStringList notes;
};

// The keys the build blanks so no controller or web UI from a profile opens.
inline constexpr const char *kBlankedControllerKeys[] = {
    "external-controller", "external-controller-tls", "external-controller-unix", "external-controller-pipe",
    "external-ui",         "external-ui-url",         "external-ui-name",         "external-doh-server"};

// The working map after every step of the build, on the calling thread.
// notes receives the diagnostic counts. Throws on malformed configuration
// content (a "sniff" that is not a map, a rule entry that is not a text, ...).
Json buildRealProfileConfig(MakeRealProfileInput input, QStringList *notes = nullptr);

// The build, the YAML text and its MD5, on the calling thread.
RealProfile makeRealProfile(MakeRealProfileInput input);

// makeRealProfile on a new background worker; its errors are thrown to the
// awaiting caller as MessageException.
QCoro::Task<RealProfile> makeRealProfileTask(MakeRealProfileInput input);

// A value split on runs of commas, blanks and semicolons: two or more pieces
// give a list of texts, otherwise the text unchanged.
Json splitServerList(const Json &value);
