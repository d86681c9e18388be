#pragma once
// The rows of the connection list: a keyed list (by connection id) whose
// items are the shown connections themselves. A row's texts are made when the
// view asks for them, so an update costs a hash of the ids and a comparison of
// the shown fields, whatever the length of the list; only rows whose title,
// second line or chains changed are announced, and only those roles. The
// second line holds the connection's age, which changes with time: a row
// whose line was read is announced again once its age text differs. After a
// language change every row is announced again (once, over all of them).
//
// An update can be planned on a pool thread from a snapshot (plan) and
// carried out on the GUI thread (apply), which refuses a plan made from rows
// that have changed since.

#include "pagekit/lists/keyed_list_model.h"
#include "foundation/utils.h"
#include "models/runtime.h"

#include <QHash>

class ConnectionListModel : public KeyedListModel {
    Q_OBJECT
public:
    enum ItemRoles { Title = FirstItemRole, Subtitle, Chains };
    Q_ENUM(ItemRoles)

    // Follows the language: the rows are asked for their texts again.
    explicit ConnectionListModel(QObject *parent = nullptr);

    // The connections to show, in order. An empty list drops every row at
    // once (leaving ones too), and the list that follows starts at rest.
    void setConnections(const QList<TrackerInfo> &shown);

    // What a plan starts from: the rows and the connections behind them.
    struct Snapshot {
        KeyedRows rows;
        QList<TrackerInfo> shown;
        QHash<QString, int> index;
        QHash<QString, TrackerInfo> leaving;
    };
    struct Plan {
        bool clear = false; // an empty list
        KeyedPlan keyed;
        QList<TrackerInfo> shown;
        QHash<QString, int> index;
        QHash<QString, TrackerInfo> leaving;
    };
    Snapshot snapshot() const { return {rows(), m_shown, m_index, m_leaving}; }
    // setConnections in two halves: plan on any thread, apply here; apply
    // returns false, changing nothing, when the rows are no longer the
    // snapshot's.
    static Plan plan(const Snapshot &from, QList<TrackerInfo> shown);
    bool apply(Plan plan);

protected:
    QVariant itemData(const QString &key, int role) const override;
    QHash<int, QByteArray> itemRoleNames() const override;
    void rowDropped(const QString &key) override;

private:
    static const TrackerInfo *find(const QList<TrackerInfo> &shown, const QHash<QString, int> &index,
                                   const QHash<QString, TrackerInfo> &leaving, const QString &key);
    const TrackerInfo *find(const QString &key) const { return find(m_shown, m_index, m_leaving, key); }

    QList<TrackerInfo> m_shown;
    QHash<QString, int> m_index;
    // Rows still leaving show their last values.
    QHash<QString, TrackerInfo> m_leaving;
    // The age each read second line showed.
    mutable QHash<QString, DateTimeExtension::TimeAgo> m_ages;
};
