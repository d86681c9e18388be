#pragma once
// The key that protects the configuration files at rest and the secure
// preferences. It is derived from a base secret read from the app's settings
// file, never from a value in the code, and is never logged or stored.

#include <QByteArray>

// The 32-byte AES key: SHA-256 of the 32-byte base secret under
// "configBaseSecret". Computed on first use and kept for the process.
// Throws AppException when the base secret is missing or not 32 bytes.
QByteArray configEncryptionKey();

// The derivation alone, for callers that hold the base secret themselves.
QByteArray deriveConfigEncryptionKey(const QByteArray &baseSecret);
