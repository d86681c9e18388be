/*
 * Reduces each kind of message to one function of the loaded texts, which text() runs on every
 * read; an empty function reads as an empty string.
 */
#include "l10n/status_text.h"

#include "l10n/l10n.h"

StatusText::StatusText(QString fixed) : m_make([text = std::move(fixed)](const AppLocalizations &) { return text; }) {}

StatusText::StatusText(Maker make) : m_make(std::move(make)) {}

StatusText::StatusText(QString (AppLocalizations::*message)() const)
    : m_make([message](const AppLocalizations &t) { return (t.*message)(); })
{
}

QString StatusText::text() const { return m_make ? m_make(appLocalizations()) : QString(); }
