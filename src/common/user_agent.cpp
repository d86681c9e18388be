/*
 * Builds the User-Agent texts by appending parts to a base, with checks that keep a part from
 * being added twice. For subscription downloads the custom text wins, then the remote one, then
 * the default form. The custom text is used without platform token or tag.
 */
#include "common/user_agent.h"

#include "foundation/brand.h"

#include <QRegularExpression>

namespace {

QString trimmed(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

} // namespace

QString browserUserAgent(const QString &extraTag)
{
    QString ua = QStringLiteral("Mozilla/5.0 (QtNetwork/%1) ").arg(QString::fromLatin1(qVersion())) + QLatin1String(brand::kBrowserProduct);
    if (!extraTag.isEmpty())
        ua += QLatin1Char(' ') + extraTag;
    return ua;
}

QString appendUaTag(const QString &text, const std::optional<QString> &tag)
{
    const QString t = trimmed(tag);
    if (t.isEmpty())
        return text;
    if (text.isEmpty())
        return t;
    // A plain, case-sensitive substring test: the tag "abc" is also left out when text holds
    // "xabcd".
    if (text.contains(t))
        return text;
    return text + QLatin1Char(' ') + t;
}

QString appendPlatformToken(const QString &text)
{
    // Any platform counts, so a remote text that names a different one keeps it and gets no second
    // token.
    if (text.contains(QLatin1String("Platform/")))
        return text;
    return appendUaTag(text, QString::fromLatin1(brand::kPlatformToken));
}

bool isCompleteSubscriptionUserAgent(const QString &text)
{
    // "foo/V2" matches, "foo/2" does not, since the "v" is required.
    static const QRegularExpression versioned(QStringLiteral("/v\\d"), QRegularExpression::CaseInsensitiveOption);
    return text.contains(QLatin1String("Platform/")) || versioned.match(text).hasMatch();
}

QString buildDefaultWorkflowSubscriptionUserAgent(const std::optional<QString> &appVersion, const std::optional<QString> &tag)
{
    QString name = QString::fromLatin1(brand::kSubscriptionAppName).trimmed().toLower();
    const QString version = trimmed(appVersion);
    if (!version.isEmpty())
        name += QStringLiteral("/v") + version;
    const QString ua = QStringList{name, QString::fromLatin1(brand::kSubscriptionClientToken), QString::fromLatin1(brand::kPlatformToken)}
                           .join(QLatin1Char(' '));
    return appendUaTag(ua, tag);
}

QString buildOssSubscriptionUserAgent(const QString &remote, const std::optional<QString> &appVersion, const std::optional<QString> &tag)
{
    QString ua = remote.trimmed();
    const QString version = trimmed(appVersion);
    // With version 1.2.0, "foo" becomes "foo/v1.2.0", while "foo/v1" stays as it is. Both still
    // get the platform token below, because a version alone makes a text complete but names no
    // platform. A blank version adds nothing.
    if (!ua.isEmpty() && !isCompleteSubscriptionUserAgent(ua) && !version.isEmpty())
        ua += QStringLiteral("/v") + version;
    return appendUaTag(appendPlatformToken(ua), tag);
}

QString resolveSubscriptionUserAgent(const std::optional<QString> &appVersion, const std::optional<QString> &remoteUserAgent,
                                     const std::optional<QString> &extraTag)
{
    const QString remote = trimmed(remoteUserAgent);
    // A remote text of spaces counts as absent, since trimmed has already emptied it.
    if (!remote.isEmpty())
        return buildOssSubscriptionUserAgent(remote, appVersion, extraTag);
    return buildDefaultWorkflowSubscriptionUserAgent(appVersion, extraTag);
}

QString subscriptionDownloadUserAgent(const std::optional<QString> &globalUa, const std::optional<QString> &appVersion,
                                      const std::optional<QString> &remoteUserAgent, const QString &extraTag)
{
    const QString custom = trimmed(globalUa);
    if (!custom.isEmpty())
        return custom;
    const QString ua = resolveSubscriptionUserAgent(appVersion, remoteUserAgent, extraTag);
    return ua.trimmed().isEmpty() ? QString() : ua;
}
