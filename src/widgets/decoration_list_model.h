#pragma once
// The rows of a grouped list ("DecorationListModel" in QML): each row has a
// stable key, its texts, its place in the group (first, middle, last or
// alone, which decides its rounded corners and divider) and whether it is
// selected. New rows are diffed by key, so a view keeps its delegates and
// only the rows whose place changed are told.

#include "enums/enums.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// ItemPosition.Start … in QML; None for a row outside any group.
namespace ItemPositionValues {
Q_NAMESPACE
QML_NAMED_ELEMENT(ItemPosition)
enum Value {
    None = -1,
    Start = int(ItemPosition::start),
    Middle = int(ItemPosition::middle),
    End = int(ItemPosition::end),
    StartAndEnd = int(ItemPosition::startAndEnd),
};
Q_ENUM_NS(Value)
} // namespace ItemPositionValues

// A row's place in a group of count rows.
ItemPosition itemPositionOf(int row, int count);

class DecorationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Some row is selected: taps then toggle selection.
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedKeys READ selectedKeys NOTIFY selectionChanged)
public:
    enum Roles { Key = Qt::UserRole, Title, Subtitle, Position, Selected };
    Q_ENUM(Roles)

    struct Row {
        QString key;
        QString title;
        QString subtitle;
        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    bool selecting() const { return !m_selected.isEmpty(); }
    QStringList selectedKeys() const;
    const QList<Row> &rows() const { return m_rows; }

    // Replaces the rows: removed keys go, new keys come in at their place,
    // kept keys move there and change in place. A key given twice keeps its
    // first row. Selected keys that are gone are dropped.
    void setRows(const QList<Row> &rows);
    // Rows as maps {key, title, subtitle}.
    Q_INVOKABLE void setItems(const QVariantList &items);
    Q_INVOKABLE void toggleSelected(const QString &key);
    Q_INVOKABLE void clearSelection();

signals:
    void countChanged();
    void selectionChanged();

private:
    void notifyPositions(const QList<ItemPosition> &before);
    void notifySelected(const QString &key);

    QList<Row> m_rows;
    QSet<QString> m_selected;
};
