// Errors turned into the text shown to the user.
#include "l10n_fixture.h"

#include "foundation/errors.h"
#include "l10n/error_texts.h"

#include <stdexcept>

namespace {

// Wraps an HttpError without throwing it. The message "boom" appears in no expected text, so a
// result that leaked the raw error message would fail. Status 0 stands for an error built without
// a status.
std::exception_ptr httpError(HttpError::Kind kind, int status = 0)
{
    return std::make_exception_ptr(HttpError(kind, QStringLiteral("boom"), status));
}

} // namespace

// networkErrorMessage() gives a text only for errors it counts as network failures and nullopt for
// the rest. For those failures userFacingErrorMessage() must return the same text.
TEST_F(L10nTest, NetworkFailuresGiveTheTranslatedNetworkText)
{
    const auto &l = appLocalizations();
    const QString networkException = QStringLiteral("Network exception, please check your connection and try again");
    // Pins the English wording before it serves as the expected value in the rows below. The other
    // text, unknown, is taken from the accessor and so follows the catalogue.
    ASSERT_EQ(l.networkException(), networkException);
    const QString unknown = l.unknownNetworkError();

    using K = HttpError::Kind;
    // Only an answer with a bad response gives the networkException text, whether it comes as a
    // core code or as an HttpError, and with status 500 or none. Timeouts, connection and
    // certificate errors, cancellation and request_error all give the unknown text. The details
    // carried, such as "HTTP 502" or "dial tcp", are not shown.
    const std::pair<std::exception_ptr, QString> rows[] = {
        {std::make_exception_ptr(CoreMethodException(QStringLiteral("request_bad_response"), QStringLiteral("HTTP 502"))), networkException},
        {std::make_exception_ptr(CoreMethodException(QStringLiteral("request_error"), QStringLiteral("dial tcp"))), unknown},
        {httpError(K::badResponse, 500), networkException},
        {httpError(K::badResponse), networkException},
        {httpError(K::connectionTimeout), unknown},
        {httpError(K::sendTimeout), unknown},
        {httpError(K::receiveTimeout), unknown},
        {httpError(K::connectionError), unknown},
        {httpError(K::badCertificate), unknown},
        {httpError(K::cancel), unknown},
        {httpError(K::unknown), unknown},
    };
    for (const auto &[error, expected] : rows) {
        EXPECT_EQ(networkErrorMessage(error, l), expected);
        EXPECT_EQ(userFacingErrorMessage(error, l), expected);
    }
    // Nothing for a plain text, another core code, or any other error.
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(QStringLiteral("x")), l), std::nullopt);
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(MessageException(QStringLiteral("x"))), l), std::nullopt);
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(CoreMethodException(QStringLiteral("no_response"), {})), l), std::nullopt);
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(std::runtime_error("x")), l), std::nullopt);
    // A null pointer holds no error, yet it is accepted as input and counts as no network failure.
    EXPECT_EQ(networkErrorMessage(std::exception_ptr(), l), std::nullopt);
}

TEST_F(L10nTest, OtherErrorsGiveTheirOwnText)
{
    const auto &l = appLocalizations();
    // The type decides whether a leading "Exception:" is removed. Thrown strings and
    // MessageException keep it, while AppException and std::runtime_error lose it. Only one prefix
    // goes, only at the very start and only in that letter case: "Exception: Exception: twice"
    // becomes "Exception: twice", and "Error: Exception: inner" is left alone. White space inside
    // the remaining text is kept.
    const std::pair<std::exception_ptr, QString> rows[] = {
        // A failed core call: its message, untranslated.
        {std::make_exception_ptr(CoreMethodException(QStringLiteral("transport_error"), QStringLiteral("Core transport failed"))),
         QStringLiteral("Core transport failed")},
        // Thrown texts stand as they are, an "Exception:" prefix included.
        {std::make_exception_ptr(QStringLiteral("Exception: kept")), QStringLiteral("Exception: kept")},
        {std::make_exception_ptr(std::string("plain")), QStringLiteral("plain")},
        {std::make_exception_ptr(MessageException(QStringLiteral("Exception:kept too"))), QStringLiteral("Exception:kept too")},
        // Error objects lose a leading "Exception:" and the white space after it.
        {std::make_exception_ptr(AppException(QStringLiteral("Exception:no space"))), QStringLiteral("no space")},
        {std::make_exception_ptr(AppException(QStringLiteral("Exception: one space"))), QStringLiteral("one space")},
        {std::make_exception_ptr(AppException(QStringLiteral("Exception:   \t several"))), QStringLiteral("several")},
        {std::make_exception_ptr(std::runtime_error("Exception: std error")), QStringLiteral("std error")},
        {std::make_exception_ptr(AppException(QStringLiteral("Exception: Exception: twice"))), QStringLiteral("Exception: twice")},
        // Unicode white space too: no-break, ideographic, line separator, BOM, NEL, em space.
        {std::make_exception_ptr(AppException(QString::fromUtf8("Exception:\u00A0\u3000\u2028\uFEFF\u0085\u2003 unicode"))),
         QStringLiteral("unicode")},
        {std::make_exception_ptr(AppException(QString::fromUtf8("Exception:\u202F\u205F\u1680\u2029\n\r\v\f inner\u00A0kept"))),
         QString::fromUtf8("inner\u00A0kept")},
        {std::make_exception_ptr(AppException(QStringLiteral("Error: Exception: inner"))), QStringLiteral("Error: Exception: inner")},
        {std::make_exception_ptr(AppException(QStringLiteral("exception: lower"))), QStringLiteral("exception: lower")},
        {std::make_exception_ptr(TimeoutException(QString(), 5000)), QStringLiteral("TimeoutException after 5000 ms")},
        {std::make_exception_ptr(PanelError(QStringLiteral("loginFailed"), QStringLiteral("Login failed"))), QStringLiteral("Login failed")},
    };
    for (const auto &[error, expected] : rows)
        EXPECT_EQ(userFacingErrorMessage(error, l), expected);
    // Thrown values of no known kind still give a text.
    EXPECT_EQ(userFacingErrorMessage(std::make_exception_ptr(42), l), l.unknown());
    // For the same null pointer networkErrorMessage() gives nullopt, but this function returns a
    // plain QString and so falls back to the unknown text, as it does for the thrown integer
    // above.
    EXPECT_EQ(userFacingErrorMessage(std::exception_ptr(), l), l.unknown());
}
