#pragma once
// Payloads the service publishes (remote configuration, update description,
// more-page links) on web addresses or in DNS TXT records: plain JSON, Base64
// of JSON, or Base64 of AES-128-CBC of Base64 of JSON (two PKCS#7 paddings).
// Key and IV come from the shipped settings file ("ossPayloadKey",
// "ossPayloadIv": 16 characters each, used as bytes).

#include "foundation/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace OssConfigCodec {

// A decoded object (keys as text), or none; never throws. A raw value that is
// already an object is normalised; a string is decoded as a payload text; any
// other value is encoded as JSON first.
std::optional<Json> parseOssRemoteJson(const Json &raw);
std::optional<Json> parseOssRemoteJson(const QString &raw);

// The JSON text found in a payload, or the trimmed input when no form matched.
QString decodeOssRemotePayload(const QString &text);

bool looksLikeJsonText(const QString &text);
std::optional<QString> tryDecryptOssAes(const QString &text);
std::optional<QString> tryPlainBase64Decode(const QString &text);
std::optional<QByteArray> pkcs7Unpad(const QByteArray &bytes);

// Strict Base64 (standard or URL-safe alphabet, correct padding; white space
// removed first); none on any fault.
std::optional<QByteArray> strictBase64Decode(const QString &text);

// The encrypted form of a JSON text, as the service produces it (the panel
// simulator and the tests publish with it). singlePadding leaves out the
// inner padding, which readers must refuse.
QString encodeOssPayloadAes(const QString &jsonText, bool singlePadding = false);

} // namespace OssConfigCodec
