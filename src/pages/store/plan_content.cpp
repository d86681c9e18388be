/*
 * Reads a plan's description text, which may be HTML or JSON, into one ParsedContent and derives
 * the card's feature lines from it. from() decides the kind: JSON with a feature list gives
 * features, anything else stays HTML. featureLines() then builds a text and a supported flag for
 * each entry that is an object, through featureLineText() and planFeatureIsSupported().
 */
#include "pages/store/plan_content.h"
#include "foundation/json_errors.h"

#include <QVariantMap>

namespace {

// The text form of any JSON value: texts as themselves, other values as JSON.
QString planJsonText(const Json &value)
{
    // Texts are taken out directly because dump() would wrap them in quotes.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

ParsedContent ParsedContent::from(const QString &text)
{
    ParsedContent rich;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return rich;
    // Set before parsing, untrimmed, as the fallback for every later return of rich.
    rich.html = text;
    const QByteArray bytes = trimmed.toUtf8();
    Json decoded = json::parseBounded(bytes);
    if (decoded.is_discarded())
        return rich;
    // A top-level array gives the features kind even when empty, whereas an object with an empty
    // "features" list falls through to HTML.
    if (decoded.is_array()) {
        ParsedContent features;
        features.kind = Kind::features;
        for (auto &entry : decoded)
            features.features.append(std::move(entry));
        return features;
    }
    if (!decoded.is_object())
        return rich;
    std::optional<QString> lead;
    // Null is left out here because planJsonText() would turn it into the word "null".
    if (auto it = decoded.find("description"); it != decoded.end() && !it->is_null()) {
        const QString d = planJsonText(*it).trimmed();
        if (!d.isEmpty())
            lead = d;
    }
    if (auto it = decoded.find("features"); it != decoded.end() && it->is_array() && !it->empty()) {
        ParsedContent features;
        features.kind = Kind::features;
        for (auto &entry : *it)
            features.features.append(std::move(entry));
        features.description = lead;
        return features;
    }
    if (lead)
        rich.html = *lead;
    return rich;
}

QString featureLineText(const Json &entry)
{
    if (!entry.is_object())
        return {};
    // A missing, null or blank "feature" falls back to "label".
    if (auto it = entry.find("feature"); it != entry.end() && !it->is_null()) {
        const QString text = planJsonText(*it).trimmed();
        if (!text.isEmpty())
            return text;
    }
    if (auto it = entry.find("label"); it != entry.end() && !it->is_null())
        return planJsonText(*it);
    return {};
}

bool planFeatureIsSupported(const Json &value)
{
    if (value.is_null())
        return true;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number()) {
        // Only zero means unsupported; 0.5 and -1 both count as supported.
        const double n = value.get<double>();
        if (n == 0)
            return false;
        return true;
    }
    if (!value.is_string())
        return true;
    // Trimmed and lower-cased, so " OFF " reads as "off". Any text outside the four words, the
    // empty one included, means supported.
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
    return !(text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no") || text == QLatin1String("off"));
}

QVariantList featureLines(const ParsedContent &content)
{
    QVariantList lines;
    for (const Json &entry : content.features) {
        if (!entry.is_object())
            continue;
        const auto support = entry.find("support");
        // An entry that says nothing about support counts as supported.
        const bool supported = support == entry.end() ? true : planFeatureIsSupported(*support);
        lines << QVariantMap{{QStringLiteral("text"), featureLineText(entry)}, {QStringLiteral("supported"), supported}};
    }
    return lines;
}

int planContentFeatureCount(const std::optional<ParsedContent> &content)
{
    if (!content)
        return 0;
    // HTML has no entries to count, so a fixed six stands in for them.
    if (content->kind == ParsedContent::Kind::html)
        return 6;
    // Counts every entry, also those that are not objects and get no line in featureLines(), so it
    // can exceed the lines shown.
    return int(content->features.size());
}
