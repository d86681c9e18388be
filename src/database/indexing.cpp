/*
 * Builds text keys whose plain character order is the row order, so a row can move by getting one
 * new key. generateKeyBetween validates its neighbours, splits each into integer part and
 * fraction, and prefers a whole-integer key from incrementInteger or decrementInteger. Where no
 * integer fits, it keeps an integer part and lets midpoint build the fraction.
 */
#include "database/indexing.h"

#include "foundation/errors.h"

namespace {

// The digits stand in ascending character code, so comparing keys as strings agrees with comparing
// digit values. Another order would break the sorting.
const QString kDigits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

[[noreturn]] void fail(const QString &text) { throw AppException(text); }

int digitValue(QChar c)
{
    const qsizetype i = kDigits.indexOf(c);
    if (i < 0)
        fail(QStringLiteral("Invalid order key digit: ") + c);
    return int(i);
}

[[noreturn]] void failOrder(const QString &a, const QString &b)
{
    fail(QStringLiteral("Second order key must be greater than the first: ") + a + QStringLiteral(", ") + b);
}

} // namespace

const QString &Indexing::digits() { return kDigits; }

const QString &Indexing::smallestInteger()
{
    static const QString value = QStringLiteral("A") + QString(26, QLatin1Char('0'));
    return value;
}

// The length counts the head itself: 'a' gives 2 and 'z' 27, while 'Z' gives 2 and 'A' 27.
// Upper-case heads run backwards, so a longer integer there sorts lower.
int Indexing::integerLength(QChar head)
{
    const char16_t c = head.unicode();
    if (c >= u'a' && c <= u'z')
        return int(c) - 95;
    if (c >= u'A' && c <= u'Z')
        return 92 - int(c);
    fail(QStringLiteral("Invalid order key head: ") + head);
}

QString Indexing::integerPart(const QString &key)
{
    if (key.isEmpty())
        fail(QStringLiteral("Invalid order key head: "));
    const int length = integerLength(key.at(0));
    if (length > key.size())
        fail(QStringLiteral("Invalid order key: ") + key);
    return key.left(length);
}

void Indexing::validateOrderKey(const QString &key)
{
    if (key == smallestInteger())
        fail(QStringLiteral("Invalid order key: ") + key);
    const QString integer = integerPart(key);
    const QString fraction = key.mid(integer.size());
    // A trailing zero would leave no room: no key of these digits fits between "a1" and "a10".
    if (!fraction.isEmpty() && fraction.endsWith(QLatin1Char('0')))
        fail(QStringLiteral("Invalid order key: ") + key);
}

void Indexing::validateInteger(const QString &integer)
{
    if (integer.isEmpty() || integer.size() != integerLength(integer.at(0)))
        fail(QStringLiteral("Invalid integer part of order key: ") + integer);
}

std::optional<QString> Indexing::incrementInteger(const QString &integer)
{
    validateInteger(integer);
    const QChar head = integer.at(0);
    QString digits = integer.mid(1);
    bool carry = true;
    for (qsizetype i = digits.size() - 1; carry && i >= 0; --i) {
        const int next = digitValue(digits.at(i)) + 1;
        if (next == 62) {
            digits[i] = kDigits.at(0);
        } else {
            digits[i] = kDigits.at(next);
            carry = false;
        }
    }
    if (!carry)
        return head + digits;
    if (head == QLatin1Char('Z'))
        return QStringLiteral("a0");
    if (head == QLatin1Char('z'))
        return std::nullopt;
    const QChar newHead(head.unicode() + 1);
    // Above 'a' a higher head means one more digit, so "az" becomes "b00"; up to 'Z' it means one
    // less, so "Yzz" becomes "Z0".
    if (newHead > QLatin1Char('a'))
        digits.append(kDigits.at(0));
    else
        digits.chop(1);
    return newHead + digits;
}

std::optional<QString> Indexing::decrementInteger(const QString &integer)
{
    validateInteger(integer);
    const QChar head = integer.at(0);
    QString digits = integer.mid(1);
    bool borrow = true;
    for (qsizetype i = digits.size() - 1; borrow && i >= 0; --i) {
        const int value = digitValue(digits.at(i));
        if (value == 0) {
            digits[i] = kDigits.at(61);
        } else {
            digits[i] = kDigits.at(value - 1);
            borrow = false;
        }
    }
    if (!borrow)
        return head + digits;
    if (head == QLatin1Char('a'))
        return QStringLiteral("Zz");
    if (head == QLatin1Char('A'))
        return std::nullopt;
    const QChar newHead(head.unicode() - 1);
    if (newHead < QLatin1Char('Z'))
        digits.append(kDigits.at(61));
    else
        digits.chop(1);
    return newHead + digits;
}

QString Indexing::midpoint(const QString &a, const std::optional<QString> &b)
{
    if (b && a >= *b)
        failOrder(a, *b);
    const QChar zero = kDigits.at(0);
    // Without trailing zeros b cannot equal a padded with zeros, so the prefix loop below stops
    // before b is used up.
    if ((!a.isEmpty() && a.endsWith(zero)) || (b && !b->isEmpty() && b->endsWith(zero)))
        fail(QStringLiteral("Trailing zeros are not allowed: ") + a + QStringLiteral(", ") + (b ? *b : QStringLiteral("null")));
    if (b) {
        qsizetype n = 0;
        // a is read as if padded with zeros: for "" and "01" the shared prefix is "0", and the
        // recursion gets "" and "1".
        while (n < b->size() && (n < a.size() ? a.at(n) : zero) == b->at(n))
            ++n;
        if (n > 0)
            return b->left(n) + midpoint(a.mid(n), b->mid(n));
    }
    const int dA = a.isEmpty() ? 0 : digitValue(a.at(0));
    const int dB = (!b || b->isEmpty()) ? 62 : digitValue(b->at(0));
    // With a gap of two or more the middle lies strictly between and is not zero: 1 and 4 give 3,
    // and an empty a with an open b gives 31, the digit "V".
    if (dB - dA > 1)
        return kDigits.at((dA + dB + 1) / 2);
    // For adjacent digits, b's first digit alone is above a and, as a proper prefix, below b: "1"
    // and "25" give "2".
    if (b && b->size() > 1)
        return b->left(1);
    // Keeping a's digit already puts the result below b, so the rest needs no upper bound: "1" and
    // "2" give "1V".
    return kDigits.at(dA) + midpoint(a.mid(1), std::nullopt);
}

QString Indexing::generateKeyBetween(const std::optional<QString> &a, const std::optional<QString> &b) const
{
    if (a)
        validateOrderKey(*a);
    if (b)
        validateOrderKey(*b);
    if (a && b && *a >= *b)
        failOrder(*a, *b);
    if (!a && !b)
        return QStringLiteral("a0");
    if (!a) {
        const QString ib = integerPart(*b);
        const QString fb = b->mid(ib.size());
        if (ib == smallestInteger())
            return ib + midpoint(QString(), fb);
        if (ib < *b)
            return ib;
        // Only the smallest integer has no predecessor, and it was handled above.
        return *decrementInteger(ib);
    }
    const QString ia = integerPart(*a);
    const QString fa = a->mid(ia.size());
    if (!b) {
        if (auto next = incrementInteger(ia))
            return *next;
        return ia + midpoint(fa, std::nullopt);
    }
    const QString ib = integerPart(*b);
    const QString fb = b->mid(ib.size());
    if (ia == ib)
        return ia + midpoint(fa, fb);
    // Between "a1" and "a3" this gives "a2"; between "a1" and "a2" the successor is not below b,
    // so the result is "a1V".
    const auto next = incrementInteger(ia);
    if (next && *next < *b)
        return *next;
    return ia + midpoint(fa, std::nullopt);
}

QStringList Indexing::generateNKeysBetween(int n) const
{
    QStringList keys;
    if (n < 1)
        return keys;
    keys.reserve(n);
    keys.append(QStringLiteral("a0"));
    // Each key is made from the last one, so after "az" the list goes on with "b00".
    for (int i = 1; i < n; ++i)
        keys.append(generateKeyBetween(keys.last(), std::nullopt));
    return keys;
}

const Indexing &indexing()
{
    static const Indexing instance;
    return instance;
}
