/*
 * Chooses the locale, loads its texts at once and reports it later through loadedLocale. apply()
 * runs at construction and on each settings change, and m_last holds the locale last applied.
 */
#include "manager/locale_manager.h"

#include "l10n/l10n.h"

#include <QTimer>

LocaleManager::LocaleManager(LocaleManagerDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.appSetting)
        m_watch = m_deps.appSetting->listen([this]() { apply(); });
    apply();
}

LocaleManager::~LocaleManager() { *m_alive = false; }

LocaleId LocaleManager::resolve(const std::optional<QString> &setting, const std::function<LocaleId()> &systemLocale)
{
    // A setting with more than three parts yields no locale and falls through to the system's,
    // like an empty one.
    if (auto locale = getLocaleForString(setting))
        return *locale;
    if (systemLocale)
        return systemLocale();
    const QStringList names = systemPreferredLocaleNames();
    return LocaleId::fromName(names.isEmpty() ? QStringLiteral("en") : names.first());
}

void LocaleManager::apply()
{
    const LocaleId locale = resolve(m_deps.appSetting ? m_deps.appSetting->value().locale : std::nullopt,
                                    m_deps.systemLocale);
    // The cell covers all application settings, so most changes may leave the locale alone.
    if (m_last && *m_last == locale)
        return;
    m_last = locale;
    if (m_deps.loadTexts)
        m_deps.loadTexts(locale);
    else
        AppLocalizations::load(locale);
    std::weak_ptr<bool> alive = m_alive;
    auto report = [this, alive, locale]() {
        // If en is followed by ja before the frame, the report for en finds ja in m_last and is
        // dropped.
        if (alive.expired() || !m_last || !(*m_last == locale) || !m_deps.loadedLocale)
            return;
        m_deps.loadedLocale->set(locale);
    };
    if (m_deps.afterNextFrame)
        m_deps.afterNextFrame(std::move(report));
    else
        QTimer::singleShot(0, this, std::move(report));
}
