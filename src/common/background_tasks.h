#pragma once
// Work that can be large, run on short-lived background workers with a copy
// of its input: the proxy groups shown from the core's proxy list, the text of
// an exported log, and the stored files no profile or script owns any more.

#include "foundation/json.h"
#include "models/runtime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// The core's proxy list: name → JSON of a proxy or group, and the group names
// in order.
struct ProxiesDataInput {
    Json proxies = Json::object();
    QStringList all;
};

// The input of the group list (the fields of the group computation state).
struct ComputeGroupsInput {
    ProxiesDataInput proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    StringMap selectedMap;
    QString defaultTestUrl;
};

// Orders each group's members by the input's sort type.
using GroupSorter = std::function<QList<Group>(const ComputeGroupsInput &state, QList<Group> groups)>;

// The groups of the core's list, in the order of "all", members resolved to
// their JSON (unknown members left out), then sorted.
QList<Group> toGroups(const ComputeGroupsInput &state, const GroupSorter &sort);
QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsInput state, GroupSorter sort);

// One line per log as a person reads it, "<time> [<level>] <text>" with the
// text masked; joined with line feeds (none after the last).
QString encodeLogs(const QList<Log> &logs);
QCoro::Task<QString> encodeLogsTask(QList<Log> logs);

// Paths of the entries no profile or script owns: profile files, provider
// entries (files and folders) and script files whose name without extension
// is not one of the ids. With the subscription profile among the ids, its
// fixed name and "999999" are kept. Not recursive; links are not followed.
QStringList shakeOrphanFiles(const QList<qint64> &profileIds, const QString &profilesFolder, const QString &providersRoot,
                             const QList<qint64> &scriptIds, const QString &scriptsFolder);
// shakeOrphanFiles over the application's folders, on a worker. Deletes nothing.
QCoro::Task<QStringList> shakingProfileTask(QList<qint64> profileIds, QList<qint64> scriptIds);
