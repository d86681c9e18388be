#pragma once
// Knowledge-base articles: the list grouped by category (in the answer's
// order) and one article. Field readers are tolerant and never fail; the
// list and detail readers throw std::invalid_argument on a wrong shape.

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct KnowledgeItem {
    qint64 id = 0;
    QString category;
    QString title;
    std::optional<qint64> updatedAt;

    static KnowledgeItem fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const KnowledgeItem &) const = default;
};

struct KnowledgeListResponse {
    // Category name → its entries, in the order the answer lists categories.
    QList<std::pair<QString, QList<KnowledgeItem>>> data;

    static KnowledgeListResponse fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const KnowledgeListResponse &) const = default;
};

struct KnowledgeDetail {
    qint64 id = 0;
    QString language;
    QString category;
    QString title;
    QString body;
    std::optional<qint64> sort;
    std::optional<qint64> show;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;

    static KnowledgeDetail fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const KnowledgeDetail &) const = default;
};

struct KnowledgeDetailResponse {
    KnowledgeDetail data;

    static KnowledgeDetailResponse fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const KnowledgeDetailResponse &) const = default;
};
