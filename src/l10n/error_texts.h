#pragma once
// Turns any error that reaches the user into the one text shown, in the
// current language.

#include "l10n/l10n.h"

#include <QString>

#include <exception>
#include <optional>

// The translated text of a failed network request (a core call that reports a
// failed request, or an HTTP client failure); nothing for any other error.
std::optional<QString> networkErrorMessage(const std::exception_ptr &error, const AppLocalizations &l10n);
std::optional<QString> networkErrorMessage(const std::exception &error, const AppLocalizations &l10n);

// The text shown for any error: the network text; else a failed core call's
// own message; else a thrown text (a MessageException, QString or std::string)
// unchanged; else the error's text form without a leading "Exception:" and the
// white space after it (Unicode white space and the BOM included). Never throws.
QString userFacingErrorMessage(const std::exception_ptr &error, const AppLocalizations &l10n);
QString userFacingErrorMessage(const std::exception &error, const AppLocalizations &l10n);
