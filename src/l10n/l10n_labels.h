#pragma once
// User-visible names of pages, colour-scheme variants and languages, always in
// the language last loaded.

#include "models/settings_enums.h"
#include "l10n/locale_id.h"
#include "enums/enums.h"

#include <QString>

#include <array>
#include <optional>

namespace PageLabelL10n {
// The page's name in the side bar, the home navigation and the tools list.
QString label(PageLabel page);
// The page's subtitle in the tools list, or nothing.
std::optional<QString> description(PageLabel page);
} // namespace PageLabelL10n

namespace DynamicSchemeVariantL10n {
QString label(DynamicSchemeVariant variant);
} // namespace DynamicSchemeVariantL10n

namespace LocaleL10n {
// The name of a language in the settings; a locale that is not one of the
// offered languages is named by its text form.
QString label(const LocaleId &locale);
} // namespace LocaleL10n
