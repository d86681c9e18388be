#pragma once
// Keys and secrets the program needs but does not build into its code: read
// from the settings file shipped with the app (compiled in as a resource), or
// from the file named by DRAVIK_SECRETS_FILE. Never logged.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace AppSecrets {

// The text stored under key; empty when missing.
QString text(const QString &key);
// The texts of a list stored under key (non-text items skipped); empty when missing.
QStringList list(const QString &key);
// The bytes of a hex value stored under key; empty when missing or malformed.
QByteArray bytes(const QString &key);
// Path of the file the values come from (the resource path when no override).
QString sourcePath();
// Reads the file again (a new run in this process may name another one);
// the GUI thread only, with no value of the old file held.
void reload();

} // namespace AppSecrets
