#pragma once
// The two User-Agent texts: the browser-style one of the panel, remote
// configuration and general downloads, and the one of subscription downloads.

#include <QString>

#include <optional>

// "Mozilla/5.0 (<runtime>) Quillomar", then " " and the extra tag when not empty.
QString browserUserAgent(const QString &extraTag = {});

// The subscription User-Agent: built from the remote text when it is not
// blank, else the default form; both end with the platform token.
QString resolveSubscriptionUserAgent(const std::optional<QString> &appVersion, const std::optional<QString> &remoteUserAgent,
                                     const std::optional<QString> &extraTag = std::nullopt);

// "<app name>[/v<version>] clash-verge Platform/macos", then the tag.
QString buildDefaultWorkflowSubscriptionUserAgent(const std::optional<QString> &appVersion, const std::optional<QString> &tag);
// The remote text with "/v<version>" appended unless it is already complete,
// then the platform token and the tag.
QString buildOssSubscriptionUserAgent(const QString &remote, const std::optional<QString> &appVersion, const std::optional<QString> &tag);

// True when text names a platform or carries a "/v<digit>" version (any case).
bool isCompleteSubscriptionUserAgent(const QString &text);
QString appendPlatformToken(const QString &text);
// text + " " + tag, unless the tag is blank or text already contains it.
QString appendUaTag(const QString &text, const std::optional<QString> &tag);

// The User-Agent of downloads through the core: a non-blank globalUa wins
// (trimmed); else resolveSubscriptionUserAgent of the other three.
QString subscriptionDownloadUserAgent(const std::optional<QString> &globalUa, const std::optional<QString> &appVersion,
                                      const std::optional<QString> &remoteUserAgent, const QString &extraTag);
