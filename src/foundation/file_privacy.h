#pragma once
// Owner-only modes for what the program stores: the support directory is
// 0700, the database, profiles, preferences and other files that may hold
// secrets are 0600, whatever the process umask. Never throws.

#include <QString>

class QFileDevice;

namespace FilePrivacy {

// Creates dir (and missing parents) and sets dir itself to 0700; an existing
// folder of ours is tightened too. Whether dir exists as a folder afterwards.
bool makePrivateDir(const QString &dir);

// Sets an open file (a QSaveFile before commit, too) to 0600.
bool restrictToOwner(QFileDevice &file);
// Sets the file at path to 0600 when it exists.
bool restrictToOwner(const QString &path);

// Creates path as an empty 0600 file when it does not exist yet (so a file
// another library creates is never readable by others, even for a moment),
// and sets an existing one to 0600.
bool createPrivateFile(const QString &path);

} // namespace FilePrivacy
