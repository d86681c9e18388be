#pragma once
// Conversion of the settings of installations whose data version is 0: one
// JSON object with text identifiers and script texts inside. Everything gets
// new 64-bit identifiers (one table shared by scripts, rules and profiles),
// script texts move into files, profile files are copied to their new names,
// and the settings object is adjusted to the current key names. The database
// is not touched: the caller writes the result with Database::restore.
//
// A malformed entry is skipped with a warning; it never fails the rest.

#include "database/rows.h"

#include "foundation/json.h"
#include "models/profile.h"
#include "models/rule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

struct LegacyMigrationData {
    Json configMap;
    QList<Rule> rules;
    QList<RawScript> scripts;
    QList<Profile> profiles;
    QList<ProfileRuleLink> links;
    QList<ProxyGroup> proxyGroups; // always empty
    QStringList warnings;
};

// The conversion itself. nowSeconds is the scripts' last update time.
LegacyMigrationData migrateLegacySettings(Json settings, const QString &sourceHomeDir, const QString &targetHomeDir,
                                          qint64 nowSeconds);

// Runs the conversion on a background worker for the given support folder
// (source and target alike) and logs its warnings.
QCoro::Task<LegacyMigrationData> oldToNowTask(Json settings, QString homeDir);

// The file of a legacy profile in the source profiles folder, or "" when
// there is none.
QString resolveMigrationProfileSource(const QString &profilesDir, const QString &oldId);
