#pragma once
// Masking of log text: hides what could reveal where the user goes (URLs,
// domain names, public IPv4 addresses, bracketed IPv6 addresses). The one
// shared rule used by the logger, the log list, the log views and the export.
// Masking an already masked text changes nothing. Thread-safe; never throws.

#include <QString>

#include <exception>

// Replaces every URL ("http" or "https", "://", then up to white space, '<',
// '>', '"' or ')'; scheme in any case) by "****".
QString filterUrls(const QString &text);

// Credentials: the user part of a link of any scheme ("ss://user:pass@host"
// -> "ss://****@host"), a link body that is one long Base64 blob, and the
// values of "password=", "secret=" and "token=" (any case, also ending a
// longer key such as "access_token=").
QString maskCredentials(const QString &text);

// The full masking rule: credentials, names in the core's DNS lines, public
// IPv4 addresses, bracketed IPv6 addresses, URLs, then domain names. Takes
// time linear in the length of the text.
QString filterSensitiveDomains(const QString &text);

// Masks one remote host or host:port for connection descriptions; the port is
// kept. "localhost:7890" -> "****:7890", "[2001:db8::1]:443" ->
// "[2001:****:****:****]:443", private addresses stay.
QString maskRemoteTarget(const QString &target);

// Whether an IPv4 text lies in 10/8, 127/8, 172.16/12 or 192.168/16.
bool isPrivateOrLocalIp(const QString &ip);

// One-line text of an error: an HTTP client failure becomes
// "HttpError(<kind>[, HTTP <status>])", anything else its plain text form.
QString compactError(const std::exception &error);
QString compactError(const std::exception_ptr &error);
