#pragma once
// A list model that receives its whole item list anew on every update and
// changes its rows by key (insert, move, data change), never by a reset. Rows
// whose key is gone stay where the diff puts them, flagged as leaving, until
// their exit of `duration` ends on the clock; new rows are flagged as entering
// until theirs ends. A row at rest carries neither flag, so the view animates
// nothing for it.

#include "features/keyed_diff.h"

#include <QAbstractListModel>
#include <QHash>
#include <QVariantMap>

#include <memory>

class Timer;

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    static constexpr int kDefaultDurationMs = 300;
    enum Roles { Key = Qt::UserRole + 1, Item, Removing, Entering, Last };
    Q_ENUM(Roles)

    struct Row {
        QString key;
        QVariantMap item;
    };

    explicit KeyedListModel(QObject *parent = nullptr);
    ~KeyedListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first call shows the rows at rest; later calls diff by key.
    void setRows(const QList<Row> &rows);
    // Drops every row at once (leaving ones too, their exits stopped); the
    // next setRows is a first call again.
    void clear();
    QStringList keys() const;
    const QList<KeyedEntry> &entries() const { return m_entries; }
    int duration() const { return m_duration; }
    void setDuration(int ms);
    int generation() const { return m_generation; }

signals:
    void durationChanged();
    void generationChanged();

private:
    struct Anim {
        std::unique_ptr<Timer> timer;
    };
    void startAnimation(const QString &key);
    void finishAnimation(const QString &key);
    int indexOfKey(const QString &key) const;

    QList<KeyedEntry> m_entries;
    QHash<QString, QVariantMap> m_items;
    QHash<QString, std::shared_ptr<Anim>> m_anims;
    bool m_started = false;
    int m_duration = kDefaultDurationMs;
    int m_generation = 0;
};
