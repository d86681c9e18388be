/*
 * Keeps a list of navigation items in step with successive state snapshots and tells views which
 * rows differ. A snapshot enters through setState, called directly or by the cell given to follow,
 * and is diffed by label against the held rows. Each role is then read from those rows and the
 * current index. A language change alters no row; it only asks views to read the texts again.
 */
#include "manager/navigation_model.h"

#include "enums/enums.h"

#include <algorithm>
#include "l10n/l10n.h"
#include "l10n/l10n_labels.h"

NavigationModel::NavigationModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this]() {
        // With no rows the last index would be row -1, which is no valid range for dataChanged.
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size()) - 1), {Text});
    });
}

void NavigationModel::follow(std::shared_ptr<cells::Cell<NavigationState>> state)
{
    if (!state)
        return;
    setState(state->value());
    m_watch = state->listen([this](const NavigationState &next) { setState(next); });
}

void NavigationModel::setState(const NavigationState &state)
{
    const int previousCount = int(m_items.size());
    const int previousIndex = m_currentIndex;
    // Labels keep one fixed order, so a walk over both lists finds what left
    // and what came.
    int row = 0;
    for (const NavigationItem &item : state.navigationItems) {
        // A held row goes only if its label is nowhere in the new list; otherwise it waits for its
        // turn. From A, B, C to A, C, row 1 (B) is removed and C then matches. From A, C to A, B,
        // C, C stays and B is inserted before it.
        while (row < m_items.size() && m_items[row].label != item.label
               && std::none_of(state.navigationItems.cbegin(), state.navigationItems.cend(),
                               [&](const NavigationItem &n) { return n.label == m_items[row].label; })) {
            beginRemoveRows({}, row, row);
            m_items.removeAt(row);
            endRemoveRows();
        }
        if (row < m_items.size() && m_items[row].label == item.label) {
            if (!(m_items[row] == item)) {
                m_items[row] = item;
                emit dataChanged(index(row), index(row));
            }
        } else {
            beginInsertRows({}, row, row);
            m_items.insert(row, item);
            endInsertRows();
        }
        ++row;
    }
    // Rows past the walk have no counterpart: going from A, B, C to A alone leaves row at 1, and
    // rows 1 to 2 go in one removal.
    if (row < m_items.size()) {
        beginRemoveRows({}, row, int(m_items.size()) - 1);
        m_items.erase(m_items.begin() + row, m_items.end());
        endRemoveRows();
    }
    m_currentIndex = state.currentIndex;
    if (previousIndex != m_currentIndex) {
        // The row losing the mark and the row gaining it both need a repaint. The old index was
        // taken before the diff and may now lie past the end, hence the range check.
        for (int r : {previousIndex, m_currentIndex})
            if (r >= 0 && r < m_items.size())
                emit dataChanged(index(r), index(r), {Selected});
        emit currentIndexChanged();
    }
    if (previousCount != m_items.size())
        emit countChanged();
}

int NavigationModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant NavigationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const NavigationItem &item = m_items[index.row()];
    switch (role) {
    case Label: return enumName(item.label);
    case Icon: return iconSource(item.icon);
    case Text:
    case Qt::DisplayRole: return PageLabelL10n::label(item.label);
    case Selected: return index.row() == m_currentIndex;
    }
    return {};
}

QHash<int, QByteArray> NavigationModel::roleNames() const
{
    return {{Label, "label"}, {Icon, "icon"}, {Text, "text"}, {Selected, "selected"}};
}

QString NavigationModel::labelAt(int row) const
{
    return row >= 0 && row < m_items.size() ? enumName(m_items[row].label) : QString();
}

QString NavigationModel::iconSource(const QString &icon)
{
    return QStringLiteral("qrc:/qt/qml/Dravik/Manager/icons/%1.svg").arg(icon);
}
