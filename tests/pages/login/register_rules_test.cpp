// Registration's pure rules: invite codes in copied links and the e-mail check.
#include "pages/login/register_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterRules, ExtractInviteCode)
{
    struct Row {
        const char *text;
        const char *code; // nullptr: none
    };
    const Row rows[] = {
        {"https://x.io/#/reg?code=AB12", "AB12"},
        {"https://x.io/r?invite=X", "X"},
        {"https://x.io/#/r?code=", nullptr},
        {"just some text", nullptr},
        {"https://x.io/r?code=%zz", nullptr},
        {"https://x.io/#/reg?invite=Q%2B1&x=2", "Q+1"},
        {"https://x.io/r?code=&invite=Y", nullptr},
        {"https://x.io/r?invite=Y", "Y"},
        {"https://x.io/#/home", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const auto code = RegisterRules::extractInviteCode(QString::fromUtf8(row.text));
        if (row.code)
            EXPECT_EQ(code, std::optional<QString>(QString::fromUtf8(row.code)));
        else
            EXPECT_EQ(code, std::nullopt);
    }
}

TEST(RegisterRules, ValidateEmail)
{
    struct Row {
        std::optional<QString> value;
        QStringList suffixes;
        const char *message; // nullptr: valid
    };
    const Row rows[] = {
        {std::nullopt, {}, "Please input email"},
        {QStringLiteral(""), {}, "Please input email"},
        {QStringLiteral(" a@b.co"), {}, "Please input email address"},
        {QStringLiteral("a@b.co"), {}, nullptr},
        {QStringLiteral("a@b.c"), {}, "Please input email address"},
        {QStringLiteral("bob@y.org"), {QStringLiteral("@x.com")}, nullptr},
        {QStringLiteral("@x.com"), {QStringLiteral("@x.com")}, "Please input email"},
        {QStringLiteral("  "), {QStringLiteral("@x.com")}, "Please input email"},
        {QStringLiteral(" bob "), {QStringLiteral("@x.com")}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value.value_or(QStringLiteral("<none>")).toStdString());
        const auto message = RegisterRules::validateEmail(row.value, row.suffixes);
        if (row.message)
            EXPECT_EQ(message, std::optional<QString>(QString::fromUtf8(row.message)));
        else
            EXPECT_EQ(message, std::nullopt);
    }
}

TEST(RegisterRules, WhitelistUsername)
{
    EXPECT_EQ(RegisterRules::extractWhitelistUsername(QStringLiteral(" bob@x.com "), QStringLiteral("@x.com")), QStringLiteral("bob"));
    EXPECT_EQ(RegisterRules::extractWhitelistUsername(QStringLiteral("bob@y.org"), QStringLiteral("@x.com")), QStringLiteral("bob"));
    EXPECT_EQ(RegisterRules::extractWhitelistUsername(QStringLiteral(" al ice "), std::nullopt), QStringLiteral("al ice"));
}

} // namespace
