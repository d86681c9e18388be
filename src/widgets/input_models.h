#pragma once
// The rows of the list and map input pages (ListInputPage.qml,
// MapInputPage.qml). Rows are keyed by a stable id, not by their text, so
// duplicate entries are selected, edited and deleted one by one. The pages
// never change what they were given: result() is a new collection.
//
// List edits and added values are trimmed; blank ones are refused.
// A map entry edited through the dialog is a new pair: the page counts as
// changed until its pairs are again the initial ones in their order.

#include "widgets/decoration_list_model.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>


// Shared part: ids, selection, moves, reset, back.
class InputRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool changed READ isChanged NOTIFY changedChanged)
public:
    enum Roles { IdRole = Qt::UserRole, TextRole, KeyRole, ValueRole, SelectedRole, PositionRole };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_ids.size()); }
    bool selectMode() const { return !m_selected.isEmpty(); }
    int selectedCount() const { return int(m_selected.size()); }
    virtual bool isChanged() const = 0;

    Q_INVOKABLE int rowOf(int id) const { return int(m_ids.indexOf(id)); }
    Q_INVOKABLE bool isSelected(int id) const { return m_selected.contains(id); }
    Q_INVOKABLE void toggleSelected(int id);
    // All rows selected, or none when all already were.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // Removes the selected rows and empties the selection.
    Q_INVOKABLE void deleteSelected();
    // Moves the row at from to its final position to.
    Q_INVOKABLE void move(int from, int to);
    // Back: in select mode empties the selection and answers false (stay);
    // otherwise true (the page closes with result()).
    Q_INVOKABLE bool handleBack();

signals:
    void countChanged();
    void selectionChanged();
    void changedChanged();

protected:
    int newId() { return m_nextId++; }
    int positionOf(int row) const;
    // Subclasses keep their data in rows parallel to m_ids.
    virtual void removeRowData(int row) = 0;
    virtual void moveRowData(int from, int to) = 0;
    void notifyChanged();
    void notifyRowsRefreshed(); // positions of every row

    QList<int> m_ids;
    QSet<int> m_selected;

private:
    int m_nextId = 1;
    bool m_lastChanged = false;
};

class ListInputModel : public InputRowsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged)
public:
    explicit ListInputModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    bool isChanged() const override { return m_texts != m_initial; }

    // The list to edit: becomes the current and the initial entries.
    QStringList items() const { return m_texts; }
    void setItems(const QStringList &items);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int max);

    // The error text of an add, or "".
    Q_INVOKABLE QString addError(const QString &text) const;
    // Appends the split values; false (nothing added) when addError says no.
    Q_INVOKABLE bool add(const QString &text);
    Q_INVOKABLE QString editError(int id, const QString &text) const;
    // Replaces the entry's text with the trimmed text.
    Q_INVOKABLE bool edit(int id, const QString &text);
    Q_INVOKABLE QString textOf(int id) const;
    // Back to the initial entries (selection emptied).
    Q_INVOKABLE void reset();
    // A new list of the current entries.
    Q_INVOKABLE QStringList result() const { return m_texts; }

signals:
    void itemsChanged();
    void maxLengthChanged();

protected:
    void removeRowData(int row) override { m_texts.removeAt(row); }
    void moveRowData(int from, int to) override { m_texts.move(from, to); }

private:
    QStringList m_texts;
    QStringList m_initial;
    int m_maxLength = 0;
};

class MapInputModel : public InputRowsModel {
    Q_OBJECT
    QML_ELEMENT
    // The map to edit, as {key: value}; entries keep this order.
    Q_PROPERTY(QVariantMap map WRITE setMap NOTIFY entriesReplaced)
    // The same as a list of [key, value] pairs in order (QVariantMap sorts).
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesReplaced)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
public:
    explicit MapInputModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    bool isChanged() const override { return m_ids != m_initialIds; }

    void setMap(const QVariantMap &map);
    QVariantList entries() const;
    void setEntries(const QVariantList &pairs);
    void setEntryList(const QList<std::pair<QString, QString>> &pairs);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // id 0: adding.
    Q_INVOKABLE QString keyError(int id, const QString &key) const;
    Q_INVOKABLE QString valueError(const QString &value) const;
    Q_INVOKABLE bool add(const QString &key, const QString &value);
    Q_INVOKABLE bool edit(int id, const QString &key, const QString &value);
    Q_INVOKABLE QString keyOf(int id) const;
    Q_INVOKABLE QString valueOf(int id) const;
    Q_INVOKABLE void reset();
    // [key, value] pairs of the current entries, in order.
    Q_INVOKABLE QVariantList result() const { return entries(); }
    QList<std::pair<QString, QString>> resultPairs() const { return m_pairs; }

signals:
    void entriesReplaced();
    void readOnlyChanged();

protected:
    void removeRowData(int row) override { m_pairs.removeAt(row); }
    void moveRowData(int from, int to) override { m_pairs.move(from, to); }

private:
    QList<std::pair<QString, QString>> m_pairs;
    QList<std::pair<QString, QString>> m_initialPairs;
    QList<int> m_initialIds;
    bool m_readOnly = false;
};
