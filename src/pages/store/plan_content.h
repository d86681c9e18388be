#pragma once
// A plan's description as the operator wrote it: a list of feature entries
// in JSON (each marked supported or not, optionally under a lead text) or
// rich text (HTML, Markdown, plain text). Read once per catalogue load.

#include "foundation/json.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

struct ParsedContent {
    enum class Kind { html, features };
    Kind kind = Kind::html;
    // Kind::html: the rich text to render.
    QString html;
    // Kind::features: the entries exactly as decoded (only objects are drawn)
    // and the lead text shown above them.
    QList<Json> features;
    std::optional<QString> description;

    // Never fails: text that is no feature description is rich text.
    static ParsedContent from(const QString &text);
    bool operator==(const ParsedContent &) const = default;
};

// The text of a feature entry: "feature" trimmed when not empty, else
// "label" as it stands, else "".
QString featureLineText(const Json &entry);
// The reading of a "support" value; absent (null) counts as supported.
bool planFeatureIsSupported(const Json &value);

// What the card draws of a feature description: one {text, supported} per
// entry that is an object.
QVariantList featureLines(const ParsedContent &content);

// The lines a description counts for the card height estimate: every
// feature entry, 6 for rich text, 0 without a description.
int planContentFeatureCount(const std::optional<ParsedContent> &content);
