/*
 * Decides what the resources page shows and which dialog answers it accepts, as functions that
 * keep no state between calls. The interval check and the interval conversion parse alike, so a
 * text that passes the first always yields a number from the second. Texts are fetched from
 * appLocalizations() at each call.
 */
#include "pages/resources/resources_rules.h"

#include "l10n/l10n.h"
#include "models/runtime.h"

namespace geo_rules {

const QList<GeoResource> &shownResources()
{
    // The page uses row numbers as indexes into this list, so its order is also the row order.
    static const QList<GeoResource> order{GeoResource::MMDB, GeoResource::ASN, GeoResource::GEOIP, GeoResource::GEOSITE};
    return order;
}

QString fileName(GeoResource resource)
{
    switch (resource) {
    case GeoResource::MMDB: return QStringLiteral("GEOIP.metadb");
    case GeoResource::ASN: return QStringLiteral("ASN.mmdb");
    case GeoResource::GEOIP: return QStringLiteral("GEOIP.dat");
    case GeoResource::GEOSITE: return QStringLiteral("GEOSITE.dat");
    }
    return {};
}

std::optional<FileChips> fileChips(const std::optional<FileStat> &info)
{
    // No file gives no chips at all, whereas a file without a modification time still gets both,
    // with "unknown" as its age.
    if (!info)
        return std::nullopt;
    FileChips chips;
    chips.size = TrafficShowExt::show(NumExt::traffic(double(info->size)));
    chips.age = info->lastModified ? DateTimeExtension::getLastUpdateTimeDesc(*info->lastModified, appLocalizations())
                                   : appLocalizations().unknown();
    return chips;
}

QString intervalError(const QString &text)
{
    const QString field = appLocalizations().geoAutoUpdateInterval();
    if (text.isEmpty())
        return appLocalizations().emptyTip(field);
    bool ok = false;
    // "abc", "1.5" and numbers too large for int fail here; "0" and "-3" parse and get the range
    // tip below.
    const int hours = text.toInt(&ok);
    if (!ok)
        return appLocalizations().numberTip(field);
    if (hours <= 0)
        return appLocalizations().geoAutoUpdateIntervalTip();
    return {};
}

std::optional<int> intervalValue(const QString &text)
{
    bool ok = false;
    const int hours = text.toInt(&ok);
    if (!ok || hours <= 0)
        return std::nullopt;
    return hours;
}

QString urlError(const QString &text)
{
    // The tips take a field name; with an empty one, trimming removes any space left at the edges.
    if (text.isEmpty())
        return appLocalizations().emptyTip(QString()).trimmed();
    if (!StringExtension::isUrl(text))
        return appLocalizations().urlTip(QString()).trimmed();
    return {};
}

std::optional<QString> urlToStore(const std::optional<QString> &answer, const QString &current)
{
    // An empty string still counts as an answer; only nullopt means there was none.
    if (!answer || *answer == current)
        return std::nullopt;
    return answer;
}

} // namespace geo_rules
