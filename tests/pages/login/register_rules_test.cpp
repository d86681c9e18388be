// Registration's pure rules: invite codes in copied links and the e-mail check.
#include "pages/login/register_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the RegisterRules functions with plain values, without a panel, a clock or a view model.
// The larger tests are tables: each row holds an input and the expected text, with nullptr where
// the function must return an empty optional, and SCOPED_TRACE names the row that failed. The
// expected messages are the English texts, so they depend on the language the tests run in. The
// order of the checks in registerCheck is part of what is tested, because only one message is
// returned.
TEST(RegisterRules, ExtractInviteCode)
{
    struct Row {
        const char *text;
        const char *code; // nullptr: none
    };
    // The code may stand in the query or in the query part of the fragment. A code parameter takes
    // precedence even when empty: code=&invite=Y gives nothing, not Y. Percent escapes are
    // decoded, so Q%2B1 becomes Q+1, and a broken escape such as %zz yields no code instead of an
    // error.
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
        // Tests the pointer, not the text: a row expecting an empty string would still take the
        // first branch.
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
        // The marker keeps the row without a value apart from the row with an empty one in a
        // failure report.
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
    // An address from a different domain is cut at the @ too, so the chosen suffix can be appended
    // without producing two domains.
    EXPECT_EQ(RegisterRules::extractWhitelistUsername(QStringLiteral("bob@y.org"), QStringLiteral("@x.com")), QStringLiteral("bob"));
    // Without a suffix only the outer blanks go; the one inside the name stays.
    EXPECT_EQ(RegisterRules::extractWhitelistUsername(QStringLiteral(" al ice "), std::nullopt), QStringLiteral("al ice"));
}

// Each row breaks the checks from a given one on; the first broken one speaks.
TEST(RegisterRules, CheckOrder)
{
    using RegisterRules::RegisterCheckInput;
    // The starting point of the rows: the e-mail code, the invitation code and the picture check
    // are all required and none is supplied.
    RegisterCheckInput all;
    all.emailVerificationRequired = true;
    all.inviteCodeRequired = true;
    all.localImageCheck = true;
    struct Row {
        const char *name;
        std::function<void(RegisterCheckInput &)> change;
        const char *message; // nullptr: passes
    };
    // The order is e-mail code, invitation code, captcha text, captcha id. Each row fills in a
    // little more, so the message moves on to the next missing item: with only the e-mail code
    // typed, the invitation code is asked for.
    const Row rows[] = {
        {"everything missing", [](RegisterCheckInput &) {}, "Please input the email code"},
        {"code typed", [](RegisterCheckInput &i) { i.emailCode = QStringLiteral("1"); }, "Please input the invitation code"},
        {"code and invite",
         [](RegisterCheckInput &i) {
             i.emailCode = QStringLiteral("1");
             i.inviteCode = QStringLiteral("I");
         },
         "Please enter the registration captcha"},
        {"captcha blank after trimming",
         [](RegisterCheckInput &i) {
             i.emailCode = QStringLiteral("1");
             i.inviteCode = QStringLiteral("I");
             i.captchaCode = QStringLiteral("  ");
             // The id is present here, so the message can only come from the blank text.
             i.captchaId = QStringLiteral("id");
         },
         "Please enter the registration captcha"},
        {"captcha without id",
         [](RegisterCheckInput &i) {
             i.emailCode = QStringLiteral("1");
             i.inviteCode = QStringLiteral("I");
             // With a text but no id there is no picture the text could belong to, so the user is
             // told to reload it rather than to type again.
             i.captchaCode = QStringLiteral("ab");
         },
         "Failed to load captcha. Tap the image to refresh"},
        {"captcha with empty id",
         [](RegisterCheckInput &i) {
             i.emailCode = QStringLiteral("1");
             i.inviteCode = QStringLiteral("I");
             i.captchaCode = QStringLiteral("ab");
             // An empty id is treated like a missing one.
             i.captchaId = QString();
         },
         "Failed to load captcha. Tap the image to refresh"},
        {"all present",
         [](RegisterCheckInput &i) {
             i.emailCode = QStringLiteral("1");
             i.inviteCode = QStringLiteral("I");
             i.captchaCode = QStringLiteral("ab");
             i.captchaId = QStringLiteral("id");
         },
         nullptr},
        {"nothing required",
         [](RegisterCheckInput &i) { i = RegisterCheckInput(); },
         nullptr},
        // A blank e-mail code is a typed code: only the form's own check trims.
        {"blank e-mail code counts as typed",
         [](RegisterCheckInput &i) {
             // Drops the shared requirements, so that the e-mail code is the only thing asked for.
             i = RegisterCheckInput();
             i.emailVerificationRequired = true;
             i.emailCode = QStringLiteral(" ");
         },
         nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so that the changes of one row do not leak into the next.
        RegisterCheckInput input = all;
        row.change(input);
        const auto message = RegisterRules::registerCheck(input);
        if (row.message)
            EXPECT_EQ(message, std::optional<QString>(QString::fromUtf8(row.message)));
        else
            EXPECT_EQ(message, std::nullopt);
    }
}

TEST(RegisterRules, TokenRouting)
{
    using RegisterRules::RegisterTokenFields;
    const std::optional<QString> token = QStringLiteral("tok");
    // The flag chooses the field and the other one stays empty: true puts tok first, false puts it
    // second. The token is never sent in both.
    EXPECT_EQ(RegisterRules::routeToken(token, true), (RegisterTokenFields{token, std::nullopt}));
    EXPECT_EQ(RegisterRules::routeToken(token, false), (RegisterTokenFields{std::nullopt, token}));
    // Without a token the flag makes no difference, and both fields stay empty.
    EXPECT_EQ(RegisterRules::routeToken(std::nullopt, true), RegisterTokenFields{});
    EXPECT_EQ(RegisterRules::routeToken(std::nullopt, false), RegisterTokenFields{});
}

} // namespace
