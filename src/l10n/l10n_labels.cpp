/*
 * Maps enum values and locales to texts of the loaded language. Each function fetches
 * currentAppLocalizations() when it is called and keeps no text itself, so a name reads in a new
 * language only once its caller asks again. Pages and scheme variants are chosen by a switch over
 * the enum, languages by a table keyed on LocaleId::toString().
 */
#include "l10n/l10n_labels.h"

#include "l10n/l10n.h"

QString PageLabelL10n::label(PageLabel page)
{
    const auto &l = currentAppLocalizations();
    switch (page) {
    case PageLabel::dashboard: return l.dashboard();
    case PageLabel::proxies: return l.proxies();
    case PageLabel::profiles: return l.profiles();
    case PageLabel::tools: return l.tools();
    case PageLabel::logs: return l.logs();
    case PageLabel::requests: return l.requests();
    case PageLabel::resources: return l.resources();
    case PageLabel::connections: return l.connections();
    case PageLabel::plans: return l.plans();
    case PageLabel::profile: return l.profileDesc(); // the page has no key of its own
    case PageLabel::more: return l.more();
    }
    // Reached only by a value outside the listed enumerators, which gets a null string. The switch
    // has no default, so a compiler that checks enum switches can point out a new page that lacks
    // a case.
    return {};
}

std::optional<QString> PageLabelL10n::description(PageLabel page)
{
    const auto &l = currentAppLocalizations();
    switch (page) {
    case PageLabel::logs: return l.logsDesc();
    case PageLabel::requests: return l.requestsDesc();
    case PageLabel::resources: return l.resourcesDesc();
    case PageLabel::connections: return l.connectionsDesc();
    case PageLabel::plans: return l.plansDesc();
    case PageLabel::more: return l.moreDesc();
    // These pages are listed instead of left to a default, so having no subtitle is a stated
    // choice for each. For profile, the description text already serves as its label.
    case PageLabel::dashboard:
    case PageLabel::proxies:
    case PageLabel::profiles:
    case PageLabel::tools:
    case PageLabel::profile: return std::nullopt;
    }
    return std::nullopt;
}

QString DynamicSchemeVariantL10n::label(DynamicSchemeVariant variant)
{
    const auto &l = currentAppLocalizations();
    switch (variant) {
    case DynamicSchemeVariant::tonalSpot: return l.tonalSpotScheme();
    case DynamicSchemeVariant::fidelity: return l.fidelityScheme();
    case DynamicSchemeVariant::monochrome: return l.monochromeScheme();
    case DynamicSchemeVariant::neutral: return l.neutralScheme();
    case DynamicSchemeVariant::vibrant: return l.vibrantScheme();
    case DynamicSchemeVariant::expressive: return l.expressiveScheme();
    case DynamicSchemeVariant::content: return l.contentScheme();
    case DynamicSchemeVariant::rainbow: return l.rainbowScheme();
    case DynamicSchemeVariant::fruitSalad: return l.fruitSaladScheme();
    }
    return {};
}

QString LocaleL10n::label(const LocaleId &locale)
{
    using Member = QString (AppLocalizations::*)() const;
    // Compared in this order; the first equal text form picks the member.
    static const std::pair<const char *, Member> names[] = {
        {"en", &AppLocalizations::en},       {"ja", &AppLocalizations::ja},       {"ru", &AppLocalizations::ru},
        {"zh_CN", &AppLocalizations::zhCN},  {"zh_TW", &AppLocalizations::zh_TW}, {"ko", &AppLocalizations::ko},
        {"vi", &AppLocalizations::vi},
    };
    // The table is built once, so it holds member pointers and not texts; the text itself is
    // fetched on each call. The match is exact: "zh_TW" finds its entry, while "zh_Hant_TW" finds
    // none and is returned as it stands.
    const QString form = locale.toString();
    for (const auto &[text, member] : names) {
        if (form == QLatin1String(text))
            return (currentAppLocalizations().*member)();
    }
    return form;
}
