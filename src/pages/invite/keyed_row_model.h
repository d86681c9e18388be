#pragma once
// A list model of display-ready rows, each a map of role name to value with
// a "key" entry that identifies the row. A new list is matched by key:
// vanished rows are removed, new ones inserted, moved ones moved and changed
// ones updated, so a reload never resets the list.

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class KeyedRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page model")
public:
    // roles: the names the delegates read (besides "key").
    explicit KeyedRowModel(QList<QByteArray> roles, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QVariantMap> &rows() const { return m_rows; }
    // Row keys must be unique.
    void setRows(QList<QVariantMap> rows);

private:
    QHash<int, QByteArray> m_roleNames;
    QList<QVariantMap> m_rows;
};
