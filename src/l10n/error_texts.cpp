/*
 * Picks the text shown for an error by testing its type with dynamic_cast, from the most specific
 * kind to the plain exception text. networkText is the shared first step: the network functions
 * return its answer directly, while objectText goes on to other sources when it yields nothing.
 * The exception_ptr overloads rethrow the stored error to recover its type.
 */
#include "l10n/error_texts.h"

#include "foundation/errors.h"

#include <QRegularExpression>

#include <string>

namespace {

std::optional<QString> networkText(const std::exception &error, const AppLocalizations &l10n)
{
    if (auto core = dynamic_cast<const CoreMethodException *>(&error)) {
        if (core->code() == QLatin1String("request_bad_response"))
            return l10n.networkException();
        if (core->code() == QLatin1String("request_error"))
            return l10n.unknownNetworkError();
        // Any other core code is not a network failure; returning nothing lets objectText show the
        // core's own message.
        return std::nullopt;
    }
    if (auto http = dynamic_cast<const HttpError *>(&error))
        return http->kind() == HttpError::Kind::badResponse ? l10n.networkException() : l10n.unknownNetworkError();
    return std::nullopt;
}

QString withoutExceptionPrefix(const QString &text)
{
    // White space in the Unicode sense (what the prefix's writers put there),
    // the byte-order mark included.
    static const QRegularExpression prefix(
        QStringLiteral("^Exception:[\\s\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    const auto match = prefix.match(out);
    // The pattern is anchored, so one prefix goes: "Exception: Exception: x" becomes "Exception:
    // x".
    if (match.hasMatch())
        out.remove(0, match.capturedLength());
    return out;
}

QString objectText(const std::exception &error, const AppLocalizations &l10n)
{
    // Must come before the CoreMethodException test below, which would otherwise show a failed
    // request's raw message instead of the translated one.
    if (auto text = networkText(error, l10n))
        return *text;
    if (auto core = dynamic_cast<const CoreMethodException *>(&error))
        return core->message();
    // A MessageException is a thrown text: shown as it stands.
    if (auto message = dynamic_cast<const MessageException *>(&error))
        return message->text();
    return withoutExceptionPrefix(exceptionText(error));
}

} // namespace

std::optional<QString> networkErrorMessage(const std::exception &error, const AppLocalizations &l10n)
{
    return networkText(error, l10n);
}

std::optional<QString> networkErrorMessage(const std::exception_ptr &error, const AppLocalizations &l10n)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return networkText(e, l10n);
    } catch (...) {
        return std::nullopt;
    }
}

QString userFacingErrorMessage(const std::exception &error, const AppLocalizations &l10n)
{
    // Building the text can itself throw; the generic text then stands in.
    try {
        return objectText(error, l10n);
    } catch (...) {
        return l10n.unknown();
    }
}

QString userFacingErrorMessage(const std::exception_ptr &error, const AppLocalizations &l10n)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so this test has to come first.
        if (!error)
            return l10n.unknown();
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return userFacingErrorMessage(e, l10n);
    } catch (const QString &text) {
        return text;
    } catch (const std::string &text) {
        return QString::fromStdString(text);
    } catch (const char *text) {
        return QString::fromUtf8(text);
    } catch (...) {
        return l10n.unknown();
    }
}
