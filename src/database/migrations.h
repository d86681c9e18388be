#pragma once
// Opening a database file: creation at the current version, upgrades from
// versions 1 to 3, repair of rule data written by older releases, and the
// switch to enforced foreign keys. Runs on the database thread.

#include "database/sql_session.h"

#include <QStringList>

namespace migration {

// Brings the file to the current version. Each upgrade step and its version
// write commit together, so an interrupted upgrade is redone whole on the next
// opening. A file of a newer version is refused. When sanitizeOnce is set the
// legacy rule clean-up runs too; returns whether it ran.
bool open(SqlSession &session, bool sanitizeOnce);

int userVersion(SqlSession &session);
bool tableExists(SqlSession &session, const QString &table);
QStringList columnNames(SqlSession &session, const QString &table);
bool columnExists(SqlSession &session, const QString &table, const QString &column);
void addColumnIfMissing(SqlSession &session, const QString &table, const QString &column);

// Repairs stored rule types and scenes, and deletes rules (with their links)
// that could never be written into a core configuration.
void sanitizeLegacyRuleData(SqlSession &session);
// Turns the legacy rules table (id, value) into the current one.
void migrateRules(SqlSession &session);

} // namespace migration
