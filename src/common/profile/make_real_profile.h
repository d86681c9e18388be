#pragma once
// The final core configuration: one profile's configuration (as the core
// resolved it) with the settings the application owns forced over it (ports,
// TUN, DNS, controller keys, provider cache paths, User-Agent), the final rule
// list and proxy groups, written as YAML with its MD5. Runs on a background
// worker with its own copy of the input.

#include "models/states.h"
#include "foundation/json.h"
#include "models/clash_config.h"
#include "models/rule.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The input of the build: the profile build state (profiles folder, profile
// id, its configuration map, the effective settings patch, custom groups and
// rules, added rules, default User-Agent, local proxy credentials, MATCH
// target) plus the external controller's secret.
struct MakeRealProfileInput : MakeRealProfileState {
    // Secret of the core's external controller, written as "secret" (empty
    // when none is given). See ensureControllerSecret.
    QString controllerSecret;
};

struct RealProfile {
    QString md5;
    // The YAML text, UTF-8 (the bytes the MD5 is taken of).
    QByteArray yaml;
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
