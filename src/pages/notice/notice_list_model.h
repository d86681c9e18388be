#pragma once
// The notice centre's cards: one row per notice with display-ready values
// and the row's expanded flag. Flags belong to positions; a new list closes
// every card.

#include "foundation/json.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class NoticeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by NoticeCenterModel")
public:
    enum Roles {
        Title = Qt::UserRole, // "title", or "Notice center" without one
        DateText,             // "y-MM-dd" of "created_at", "" without one
        ImageUrl,             // "img_url" when a non-empty text, else ""
        ContentHtml,          // the prepared content
        HasContent,           // "content" is not empty
        Expanded,
    };
    Q_ENUM(Roles)

    explicit NoticeListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list; every card closed.
    void setNotices(QList<Json> notices);
    const QList<Json> &notices() const { return m_notices; }
    bool isExpanded(int row) const { return m_expanded.contains(row); }
    Q_INVOKABLE void toggleExpanded(int row);

private:
    struct Row {
        QString title; // "" without one: put into words when read
        QString date;
        QString image;
        QString html;
        bool hasContent = false;
    };
    QList<Json> m_notices;
    QList<Row> m_rows;
    QSet<int> m_expanded;
};
