/*
 * Implements the editable rows behind the list and map input pages. The base class holds the ids
 * and the selection, while each subclass keeps its data in a parallel list, so both must change
 * between the same begin and end calls. Edits are checked through the error methods first, then
 * applied, then announced, with notifyChanged last because it compares the finished state with the
 * initial one. The list model compares texts for this, the map model ids.
 */
#include "widgets/input_models.h"

#include "widgets/input_rules.h"

#include <optional>

// ---- InputRowsModel ----

int InputRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QHash<int, QByteArray> InputRowsModel::roleNames() const
{
    return {{IdRole, "rowId"},      {TextRole, "text"},         {KeyRole, "key"},
            {ValueRole, "value"},   {SelectedRole, "selected"}, {PositionRole, "position"}};
}

int InputRowsModel::positionOf(int row) const
{
    return int(itemPositionOf(row, int(m_ids.size())));
}

// Signals only when the answer flips, so it can be called after every edit. Call it once the data
// and the ids are both up to date.
void InputRowsModel::notifyChanged()
{
    const bool changed = isChanged();
    if (changed != m_lastChanged) {
        m_lastChanged = changed;
        emit changedChanged();
    }
}

// A row's position depends on the row count, so adding, removing or moving one row can alter its
// neighbours too. The guard is needed because an empty model has no valid first or last index.
void InputRowsModel::notifyRowsRefreshed()
{
    if (!m_ids.isEmpty())
        emit dataChanged(index(0), index(int(m_ids.size()) - 1), {SelectedRole, PositionRole});
}

void InputRowsModel::toggleSelected(int id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    // remove() answers whether the id was there, so one call both deselects and tells if it must
    // be selected instead.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    emit dataChanged(index(row), index(row), {SelectedRole});
    emit selectionChanged();
}

void InputRowsModel::selectAll()
{
    const QSet<int> all(m_ids.cbegin(), m_ids.cend());
    m_selected = m_selected == all ? QSet<int>() : all;
    notifyRowsRefreshed();
    emit selectionChanged();
}

void InputRowsModel::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    notifyRowsRefreshed();
    emit selectionChanged();
}

void InputRowsModel::deleteSelected()
{
    if (m_selected.isEmpty())
        return;
    // Goes from the bottom up so that a removal does not shift rows still to be visited: with rows
    // 1 and 3 selected, row 3 goes first and row 1 is still row 1. Each run of adjacent rows is
    // also announced row by row.
    for (int row = int(m_ids.size()) - 1; row >= 0; --row) {
        if (!m_selected.contains(m_ids.at(row)))
            continue;
        beginRemoveRows({}, row, row);
        m_ids.removeAt(row);
        removeRowData(row);
        endRemoveRows();
    }
    // Cleared only now, since the loop above reads it.
    m_selected.clear();
    notifyRowsRefreshed();
    emit countChanged();
    emit selectionChanged();
    notifyChanged();
}

void InputRowsModel::move(int from, int to)
{
    const int n = int(m_ids.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // Qt wants the row to insert before, counted while the moved row is still in place. Moving 1
    // to 3 therefore passes 4, and moving 3 to 1 passes 1; QList::move below takes the final
    // position itself.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_ids.move(from, to);
    moveRowData(from, to);
    endMoveRows();
    notifyRowsRefreshed();
    notifyChanged();
}

bool InputRowsModel::handleBack()
{
    if (selectMode()) {
        clearSelection();
        return false;
    }
    return true;
}

// ---- ListInputModel ----

ListInputModel::ListInputModel(QObject *parent) : InputRowsModel(parent) {}

QVariant ListInputModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
    case ValueRole:
        return m_texts.at(row);
    case IdRole:
        return m_ids.at(row);
    case SelectedRole:
        return m_selected.contains(m_ids.at(row));
    case PositionRole:
        return positionOf(row);
    default:
        return {};
    }
}

// Every row gets a new id, and ids are not reused, so an id held from before no longer finds a
// row. As the items also become the initial ones, the model counts as unchanged afterwards.
void ListInputModel::setItems(const QStringList &items)
{
    beginResetModel();
    m_texts = items;
    m_initial = items;
    m_ids.clear();
    for (qsizetype i = 0; i < items.size(); ++i)
        m_ids.append(newId());
    m_selected.clear();
    endResetModel();
    emit itemsChanged();
    emit countChanged();
    emit selectionChanged();
    notifyChanged();
}

void ListInputModel::setMaxLength(int max)
{
    if (m_maxLength == max)
        return;
    m_maxLength = max;
    emit maxLengthChanged();
}

QString ListInputModel::addError(const QString &text) const
{
    return InputRules::listAddError(text, m_texts, m_maxLength);
}

bool ListInputModel::add(const QString &text)
{
    // All or nothing: one bad value refuses the whole text. Passing also means at least one value
    // is left, so the inserted range below is not empty.
    if (!addError(text).isEmpty())
        return false;
    const QStringList values = InputRules::splitValues(text);
    const int first = int(m_texts.size());
    // The last row is inclusive: with 3 rows, "a, b" inserts rows 3 to 4.
    beginInsertRows({}, first, first + int(values.size()) - 1);
    for (const QString &value : values) {
        m_texts.append(value);
        m_ids.append(newId());
    }
    endInsertRows();
    notifyRowsRefreshed();
    emit countChanged();
    notifyChanged();
    return true;
}

QString ListInputModel::editError(int id, const QString &text) const
{
    return InputRules::listEditError(text, m_texts, rowOf(id), m_maxLength);
}

// The id stays the same, so the selection is untouched, and typing the initial text back makes the
// model unchanged again.
bool ListInputModel::edit(int id, const QString &text)
{
    const int row = rowOf(id);
    if (row < 0 || !editError(id, text).isEmpty())
        return false;
    const QString value = text.trimmed();
    // Accepted, but nothing is signalled as nothing differs.
    if (m_texts.at(row) == value)
        return true;
    m_texts[row] = value;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole, TextRole, ValueRole});
    notifyChanged();
    return true;
}

QString ListInputModel::textOf(int id) const
{
    const int row = rowOf(id);
    return row < 0 ? QString() : m_texts.at(row);
}

void ListInputModel::reset()
{
    // Rows get new ids here too, unlike MapInputModel::reset(), because this model compares texts.
    setItems(m_initial);
}

// ---- MapInputModel ----

MapInputModel::MapInputModel(QObject *parent) : InputRowsModel(parent) {}

QVariant MapInputModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole:
    case TextRole:
        return m_pairs.at(row).first;
    case ValueRole:
        return m_pairs.at(row).second;
    case IdRole:
        return m_ids.at(row);
    case SelectedRole:
        return m_selected.contains(m_ids.at(row));
    case PositionRole:
        return positionOf(row);
    default:
        return {};
    }
}

// Rows come out in key order, as QVariantMap sorts. Use setEntries() to keep another order or
// repeated keys.
void MapInputModel::setMap(const QVariantMap &map)
{
    QList<std::pair<QString, QString>> pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs.append({it.key(), it.value().toString()});
    setEntryList(pairs);
}

QVariantList MapInputModel::entries() const
{
    QVariantList list;
    for (const auto &[key, value] : m_pairs)
        list.append(QVariant(QVariantList{key, value}));
    return list;
}

void MapInputModel::setEntries(const QVariantList &pairs)
{
    QList<std::pair<QString, QString>> list;
    for (const QVariant &pair : pairs) {
        const QVariantList kv = pair.toList();
        // Anything that is not a list of exactly two elements is skipped.
        if (kv.size() == 2)
            list.append({kv.at(0).toString(), kv.at(1).toString()});
    }
    setEntryList(list);
}

void MapInputModel::setEntryList(const QList<std::pair<QString, QString>> &pairs)
{
    beginResetModel();
    m_pairs = pairs;
    m_initialPairs = pairs;
    m_ids.clear();
    for (qsizetype i = 0; i < pairs.size(); ++i)
        m_ids.append(newId());
    // The ids are the reference for isChanged(), so they must be copied after all of them are
    // assigned.
    m_initialIds = m_ids;
    m_selected.clear();
    endResetModel();
    emit entriesReplaced();
    emit countChanged();
    emit selectionChanged();
    notifyChanged();
}

void MapInputModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    // Done before the signal, so listeners already find select mode off.
    if (readOnly)
        clearSelection();
    emit readOnlyChanged();
}

QString MapInputModel::keyError(int id, const QString &key) const
{
    QStringList keys;
    for (const auto &pair : m_pairs)
        keys.append(pair.first);
    // Ids start at 1, so id 0 finds no row and the key is checked as a new one, with no exemption
    // for an edited key.
    const int row = rowOf(id);
    const std::optional<QString> edited = row < 0 ? std::nullopt : std::optional<QString>(m_pairs.at(row).first);
    return InputRules::mapKeyError(key, keys, edited);
}

QString MapInputModel::valueError(const QString &value) const
{
    return InputRules::mapValueError(value);
}

bool MapInputModel::add(const QString &key, const QString &value)
{
    // The texts are checked and stored as given, without trimming.
    if (m_readOnly || !keyError(0, key).isEmpty() || !valueError(value).isEmpty())
        return false;
    const int row = int(m_pairs.size());
    beginInsertRows({}, row, row);
    m_pairs.append({key, value});
    m_ids.append(newId());
    endInsertRows();
    notifyRowsRefreshed();
    emit countChanged();
    notifyChanged();
    return true;
}

// With initial ids 1, 2, 3, editing the middle row gives 1, 4, 3. The model then counts as changed
// even if the same texts were entered, and callers must look up the new id.
bool MapInputModel::edit(int id, const QString &key, const QString &value)
{
    const int row = rowOf(id);
    if (m_readOnly || row < 0 || !keyError(id, key).isEmpty() || !valueError(value).isEmpty())
        return false;
    // A new pair: a new id in the same place (the selection keeps it).
    const int fresh = newId();
    if (m_selected.remove(id))
        m_selected.insert(fresh);
    m_pairs[row] = {key, value};
    m_ids[row] = fresh;
    // No roles are named, so views refresh them all, the id included.
    emit dataChanged(index(row), index(row));
    notifyChanged();
    return true;
}

QString MapInputModel::keyOf(int id) const
{
    const int row = rowOf(id);
    return row < 0 ? QString() : m_pairs.at(row).first;
}

QString MapInputModel::valueOf(int id) const
{
    const int row = rowOf(id);
    return row < 0 ? QString() : m_pairs.at(row).second;
}

void MapInputModel::reset()
{
    beginResetModel();
    m_pairs = m_initialPairs;
    // Restores the old ids rather than making new ones; with new ids isChanged() would stay true.
    m_ids = m_initialIds;
    m_selected.clear();
    endResetModel();
    emit countChanged();
    emit selectionChanged();
    notifyChanged();
}
