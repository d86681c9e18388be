#include "models/core_messages.h"

QString SecretTextListCodec::text(const QStringList &v)
{
    QStringList hidden;
    for (qsizetype i = 0; i < v.size(); ++i)
        hidden << QStringLiteral("***");
    return QLatin1Char('[') + hidden.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json &json)
{
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        throw rec::TypeError(QStringLiteral("Map<String, dynamic>"), json);
    const auto number = [&json](const char *key) -> qint64 {
        const Json &value = json::at(json, key);
        return value.is_null() ? 0 : rec::readInteger(value);
    };
    SubscriptionInfo info;
    info.upload = number("Upload");
    info.download = number("Download");
    info.total = number("Total");
    info.expire = number("Expire");
    return info;
}
