#pragma once
// The effective address of delay tests: the user's own address when valid,
// else the remote configuration's, else the built-in connectivity check.

#include <QString>

#include <optional>

// Answers HTTP 204 over plain HTTP.
inline constexpr const char *kDefaultTestUrl = "http://www.gstatic.com/generate_204";

// True when text parses as an address with scheme http, https or ftp and a host.
bool isValidTestAddress(const QString &text);

QString resolveTestUrl(const std::optional<QString> &remoteTestUrl, const std::optional<QString> &userTestUrl = std::nullopt);
