#pragma once
// Order keys: text keys that sort user-ordered rows by plain character
// comparison. A key is a variable-length base-62 integer part (its head letter
// gives its length) and an optional fraction; a new key can always be made
// strictly between two neighbours without touching the others.

#include <QString>
#include <QStringList>

#include <optional>

class Indexing {
public:
    static const QString &digits();
    // The integer part "A" followed by 26 zeros: never a key by itself.
    static const QString &smallestInteger();

    // A key strictly greater than a and strictly less than b; an absent
    // neighbour leaves that side open. Throws AppException on invalid input.
    QString generateKeyBetween(const std::optional<QString> &a, const std::optional<QString> &b) const;
    // n ascending keys for a list with no outside neighbours: a0, a1, ...
    QStringList generateNKeysBetween(int n) const;

    // Steps, exposed for tests.
    static int integerLength(QChar head);
    static QString integerPart(const QString &key);
    static void validateOrderKey(const QString &key);
    static void validateInteger(const QString &integer);
    static std::optional<QString> incrementInteger(const QString &integer);
    static std::optional<QString> decrementInteger(const QString &integer);
    static QString midpoint(const QString &a, const std::optional<QString> &b);
};

// The shared generator.
const Indexing &indexing();
