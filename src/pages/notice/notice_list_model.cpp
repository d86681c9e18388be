/*
 * Converts notices to display strings once, when a list is set, and serves them to views by role.
 * setNotices() fills the rows inside a model reset, and data() then only looks them up, except for
 * the placeholder title, which is fetched at each read to match the current language. Expanded
 * flags are kept apart from the rows, as a set of row numbers.
 */
#include "pages/notice/notice_list_model.h"

#include "common/notice/notice_content.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"

// The placeholder title follows the language.
NoticeListModel::NoticeListModel(QObject *parent) : QAbstractListModel(parent) { followLanguage(this); }

// The list is flat, so a valid parent has no children.
int NoticeListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant NoticeListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid and out-of-range indexes, which keeps the at() below within m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Title:
        return row.title.isEmpty() ? appLocalizations().noticeCenter() : row.title;
    case DateText:
        return row.date;
    case ImageUrl:
        return row.image;
    case ContentHtml:
        return row.html;
    case HasContent:
        return row.hasContent;
    case Expanded:
        return m_expanded.contains(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> NoticeListModel::roleNames() const
{
    return {{Title, "title"}, {DateText, "dateText"}, {ImageUrl, "imageUrl"},
            {ContentHtml, "contentHtml"}, {HasContent, "hasContent"}, {Expanded, "expanded"}};
}

void NoticeListModel::setNotices(QList<Json> notices)
{
    beginResetModel();
    m_notices = std::move(notices);
    m_rows.clear();
    m_expanded.clear();
    for (const Json &notice : m_notices) {
        Row row;
        row.title = notices::noticeText(notice, "title");
        // A notice that is no object or lacks the key passes an empty Json instead of being
        // indexed.
        row.date = notices::noticeDateText(notice.is_object() && notice.contains("created_at") ? notice["created_at"] : Json());
        row.image = notices::noticeText(notice, "img_url");
        const QString content = notices::noticeText(notice, "content");
        // Judged on the raw content, not on the prepared HTML.
        row.hasContent = !content.isEmpty();
        row.html = notices::prepareNoticeHtml(content);
        m_rows.append(row);
    }
    endResetModel();
}

void NoticeListModel::toggleExpanded(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // remove() returns false for a closed row, which is then inserted: toggling 2 in {0, 2} leaves
    // {0}, and toggling it again restores {0, 2}.
    if (!m_expanded.remove(row))
        m_expanded.insert(row);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Expanded});
}
