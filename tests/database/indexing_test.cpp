/*
 * Checks the generator of order keys, texts that sort by plain comparison and leave room for a new
 * key between two others. A key is an integer part, whose first letter fixes its number of digits,
 * optionally followed by a fraction. Fixed cases pin down exact keys and error texts, and a random
 * run checks the ordering over many inserts.
 */
#include "database/indexing.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <optional>

namespace {

using Key = std::optional<QString>;
// Stands for an open end: no neighbour on that side.
const Key none = std::nullopt;

// Returns a marker when no error occurs, so a key wrongly accepted shows up as a mismatch.
QString errorOf(const Key &a, const Key &b)
{
    try {
        indexing().generateKeyBetween(a, b);
    } catch (const AppException &e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(IndexingTest, KeysBetweenNeighbours)
{
    struct Case {
        Key a, b;
        const char *expected;
    };
    // Digits run 0-9, A-Z, a-z, 62 in all, so V (31) is the middle. Between a0 and a1 no integer
    // fits, which gives a0V; between a0 and a0V the middle of 0 and 31 rounds up to 16, which is
    // G. After az the digit is used up and the head moves on to b with two digits: b00.
    const Case cases[] = {
        {none, none, "a0"},          {QStringLiteral("a0"), none, "a1"},   {none, QStringLiteral("a0"), "Zz"},
        {QStringLiteral("az"), none, "b00"}, {QStringLiteral("Zz"), none, "a0"}, {none, QStringLiteral("b00"), "az"},
        {QStringLiteral("a0"), QStringLiteral("a1"), "a0V"},   {QStringLiteral("a0V"), QStringLiteral("a1"), "a0l"},
        {QStringLiteral("a0"), QStringLiteral("a0V"), "a0G"},  {QStringLiteral("a0"), QStringLiteral("a01"), "a00V"},
        {QStringLiteral("a1V"), QStringLiteral("a1Vz"), "a1VV"},
        // Below a key with a fraction: its integer part alone.
        {none, QStringLiteral("a0V"), "a0"},
        // Below the smallest integer: a fraction of it.
        {none, Indexing::smallestInteger() + QStringLiteral("1"), "A000000000000000000000000000V"},
    };
    for (const auto &c : cases) {
        const QString key = indexing().generateKeyBetween(c.a, c.b);
        EXPECT_EQ(key, QString::fromLatin1(c.expected)) << c.a.value_or("-").toStdString() << " .. " << c.b.value_or("-").toStdString();
    }
}

TEST(IndexingTest, InvalidKeysAndOrderFailWithTheirTexts)
{
    struct Case {
        Key a, b;
        QString expected;
    };
    // A fraction ending in 0, as in a10, is refused because no text sorts between a1 and a10. Head
    // a needs one digit and b two, so "a" and "b0" are too short. The smallest integer alone is
    // refused as well, since nothing could go below it.
    const Case cases[] = {
        {QStringLiteral("a1"), QStringLiteral("a1"), QStringLiteral("Second order key must be greater than the first: a1, a1")},
        {QStringLiteral("a2"), QStringLiteral("a1"), QStringLiteral("Second order key must be greater than the first: a2, a1")},
        {QStringLiteral("a10"), none, QStringLiteral("Invalid order key: a10")},
        {QStringLiteral("a"), none, QStringLiteral("Invalid order key: a")},
        {none, QStringLiteral("b0"), QStringLiteral("Invalid order key: b0")},
        {Indexing::smallestInteger(), none, QStringLiteral("Invalid order key: ") + Indexing::smallestInteger()},
        {QStringLiteral("!0"), none, QStringLiteral("Invalid order key head: !")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.a, c.b), c.expected);
}

TEST(IndexingTest, IntegerStepsAtTheirLimits)
{
    // Head z takes 26 digits, so this is the highest integer part.
    const QString largest = QStringLiteral("z") + QString(26, QLatin1Char('z'));
    EXPECT_EQ(Indexing::incrementInteger(largest), std::nullopt);
    EXPECT_EQ(Indexing::decrementInteger(Indexing::smallestInteger()), std::nullopt);
    // Below a the heads run backwards and get longer: Z has one digit, Y two, so Yzz is followed
    // by Z0.
    EXPECT_EQ(Indexing::incrementInteger(QStringLiteral("Yzz")), QStringLiteral("Z0"));
    EXPECT_EQ(Indexing::decrementInteger(QStringLiteral("Z0")), QStringLiteral("Yzz"));
    // After the largest integer the key grows a fraction instead.
    const QString after = indexing().generateKeyBetween(largest, none);
    EXPECT_GT(after, largest);
    EXPECT_TRUE(after.startsWith(largest));
    // Head a allows one digit, so a00 is not an integer part.
    EXPECT_THROW(Indexing::incrementInteger(QStringLiteral("a00")), AppException);
}

TEST(IndexingTest, NKeys)
{
    EXPECT_TRUE(indexing().generateNKeysBetween(0).isEmpty());
    EXPECT_EQ(indexing().generateNKeysBetween(1), QStringList{QStringLiteral("a0")});
    EXPECT_EQ(indexing().generateNKeysBetween(3), (QStringList{QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")}));
    const QStringList keys = indexing().generateNKeysBetween(64);
    // The 62 keys a0 to az take indexes 0 to 61, so index 62 is b00, where the head changes.
    EXPECT_EQ(keys.mid(60), (QStringList{QStringLiteral("ay"), QStringLiteral("az"), QStringLiteral("b00"), QStringLiteral("b01")}));
    for (qsizetype i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys.at(i - 1), keys.at(i));
}

TEST(IndexingTest, RandomInsertsStayStrictlyBetweenNeighboursAndShort)
{
    // A fixed seed makes each run insert at the same places, so a failure can be repeated.
    QRandomGenerator random(20240101);
    QStringList keys{indexing().generateKeyBetween(none, none)};
    for (int i = 0; i < 3000; ++i) {
        // The upper bound is exclusive; adding 1 lets a key go after the last one too.
        const int at = int(random.bounded(int(keys.size()) + 1)); // insert before index at
        const Key before = at > 0 ? Key(keys.at(at - 1)) : none;
        const Key after = at < keys.size() ? Key(keys.at(at)) : none;
        const QString key = indexing().generateKeyBetween(before, after);
        if (before)
            ASSERT_LT(*before, key);
        if (after)
            ASSERT_LT(key, *after);
        Indexing::validateOrderKey(key);
        // Inserting at the same index keeps the list sorted, which later rounds need to pick true
        // neighbours.
        keys.insert(at, key);
    }
    qsizetype longest = 0;
    for (const auto &key : keys)
        longest = std::max(longest, key.size());
    // Keys grow when inserts fall into the same gap again and again; spread over 3000 random
    // places they have to stay within 12 characters.
    EXPECT_LE(longest, 12);
}
