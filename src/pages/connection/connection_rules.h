#pragma once
// The connection list's rules: the order (busiest first, then newest, then
// id), the controller that publishes a new state only when it differs, the
// texts of a row and the rows of the detail view.

#include "models/list_state.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace connections {

// Total traffic, largest first; then start time, newest first; then id.
QList<TrackerInfo> sortedByTraffic(QList<TrackerInfo> infos);

// The row's second line: age, " · ", "<up> ↑ <down> ↓".
QString rowSubtitle(const TrackerInfo &info);

// "" for an empty address; the masked address without a port; else the
// masked "address:port".
QString endpointText(const QString &ip, const QString &port);

struct DetailRow {
    QString label;
    QString value;
    bool chains = false; // the chain chips row: never copied, always shown
    bool operator==(const DetailRow &) const = default;
};
struct DetailSection {
    QString title;
    QList<DetailRow> rows;
    bool operator==(const DetailSection &) const = default;
};
// The three sections of a connection's detail; rows with empty values are
// left out; the remote destination only in developer mode.
QList<DetailSection> detailSections(const TrackerInfo &info, bool developerMode);
// The same for QML: [{title, rows: [{label, value, chains}]}].
QVariantList detailSectionsForQml(const TrackerInfo &info, bool developerMode);

} // namespace connections

// The page's list, keywords and query; setters publish only a state that
// differs by value from the current one.
class TrackerInfoListController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const TrackerInfosState &state() const { return m_state; }
    void setTrackerInfos(QList<TrackerInfo> infos);
    // For a list already compared with the current one and found to differ.
    void setChangedTrackerInfos(QList<TrackerInfo> infos);
    void search(const QString &query);
    void updateKeywords(const QStringList &keywords);

signals:
    void stateChanged();

private:
    void publish(TrackerInfosState next);
    TrackerInfosState m_state;
};
