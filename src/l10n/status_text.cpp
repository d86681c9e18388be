#include "l10n/status_text.h"

#include "l10n/error_texts.h"
#include "l10n/l10n.h"

StatusText::StatusText(QString fixed) : m_make([text = std::move(fixed)](const AppLocalizations &) { return text; }) {}

StatusText::StatusText(Maker make) : m_make(std::move(make)) {}

StatusText StatusText::ofError(std::exception_ptr error)
{
    return StatusText([error = std::move(error)](const AppLocalizations &t) { return userFacingErrorMessage(error, t); });
}

QString StatusText::text() const { return m_make ? m_make(appLocalizations()) : QString(); }
