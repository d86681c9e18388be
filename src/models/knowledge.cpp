/*
 * Reads knowledge-base lists and single articles from JSON and writes them back. Single fields go
 * through small helpers that turn unusable values into 0, none or text, while the response readers
 * judge the shape around them. The list reader passes over some odd shapes and throws on others;
 * the detail reader insists on an object.
 */
#include "models/knowledge.h"

#include "models/panel_json.h"

#include <stdexcept>

namespace {

const Json &member(const Json &json, const char *key) { return json::at(json, key); }

// A value that can't be read gives 0 instead of an error: " 7 " becomes 7, 3.9 becomes 3, "abc"
// becomes 0. optInt keeps that last case as none.
qint64 requiredInt(const Json &json, const char *key) { return paneljson::lenientInt(member(json, key)).value_or(0); }
std::optional<qint64> optInt(const Json &json, const char *key) { return paneljson::lenientInt(member(json, key)); }

QString str(const Json &json, const char *key)
{
    const Json &v = member(json, key);
    // Null is caught first because textForm would turn it into the word "null".
    return v.is_null() ? QString() : paneljson::textForm(v);
}

} // namespace

KnowledgeItem KnowledgeItem::fromJson(const Json &json)
{
    KnowledgeItem i;
    i.id = requiredInt(json, "id");
    i.category = str(json, "category");
    i.title = str(json, "title");
    i.updatedAt = optInt(json, "updated_at");
    return i;
}

Json KnowledgeItem::toJson() const
{
    return Json{{"id", id}, {"category", category}, {"title", title}, {"updated_at", updatedAt}};
}

KnowledgeListResponse KnowledgeListResponse::fromJson(const Json &json)
{
    KnowledgeListResponse r;
    const Json &data = member(json, "data");
    // Data that is no object counts as an empty knowledge base, not as a failure.
    if (!data.is_object())
        return r;
    for (auto it = data.begin(); it != data.end(); ++it) {
        // A category whose value is no list is left out, but one with an empty list stays, with no
        // items.
        if (!it->is_array())
            continue;
        QList<KnowledgeItem> items;
        for (const Json &entry : *it) {
            if (!entry.is_object())
                throw std::invalid_argument("KnowledgeListResponse: an entry of \"" + it.key() + "\" is not an object");
            items.push_back(KnowledgeItem::fromJson(entry));
        }
        r.data.push_back({QString::fromStdString(it.key()), items});
    }
    return r;
}

Json KnowledgeListResponse::toJson() const
{
    Json map = Json::object();
    for (const auto &[category, items] : data) {
        Json list = Json::array();
        for (const auto &i : items)
            list.push_back(i.toJson());
        // Written by key, so if two pairs share a category name, only the later list remains.
        map[category.toStdString()] = list;
    }
    return Json{{"data", map}};
}

KnowledgeDetail KnowledgeDetail::fromJson(const Json &json)
{
    KnowledgeDetail d;
    d.id = requiredInt(json, "id");
    d.language = str(json, "language");
    d.category = str(json, "category");
    d.title = str(json, "title");
    d.body = str(json, "body");
    d.sort = optInt(json, "sort");
    d.show = optInt(json, "show");
    d.createdAt = optInt(json, "created_at");
    d.updatedAt = optInt(json, "updated_at");
    return d;
}

Json KnowledgeDetail::toJson() const
{
    return Json{{"id", id}, {"language", language}, {"category", category}, {"title", title}, {"body", body},
                {"sort", sort}, {"show", show}, {"created_at", createdAt}, {"updated_at", updatedAt}};
}

KnowledgeDetailResponse KnowledgeDetailResponse::fromJson(const Json &json)
{
    const Json &data = member(json, "data");
    if (!data.is_object())
        throw std::invalid_argument("KnowledgeDetailResponse: \"data\" is not an object");
    return KnowledgeDetailResponse{KnowledgeDetail::fromJson(data)};
}

Json KnowledgeDetailResponse::toJson() const { return Json{{"data", data.toJson()}}; }
