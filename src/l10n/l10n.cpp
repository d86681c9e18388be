/*
 * Turns a locale choice into the process's current language and tells models and QML that texts
 * have changed. A locale picked by resolveSupportedLocale can go to load(), which sets the
 * language in the intl lookup, stores a fresh instance under a mutex and then emits the notifier's
 * signal. Accessor instances hold no texts, so switching language means changing the shared lookup
 * and having readers ask again. followLanguage and QmlTexts both hang on that one signal, models
 * refreshing their properties and rows, QML its bound texts.
 */
#include "l10n/l10n.h"
#include "l10n/follow_language.h"

#include <QAbstractItemModel>
#include <QMetaMethod>
#include <QMetaProperty>

#include "models/subscribe_info.h"

#include "qml_texts.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QMutex>

namespace {

struct CurrentInstance {
    QMutex mutex;
    std::shared_ptr<const AppLocalizations> instance;
};

CurrentInstance &currentInstance()
{
    static CurrentInstance c;
    return c;
}

} // namespace

QString AppLocalizations::localeNameFor(const LocaleId &locale)
{
    // A country that is present but empty cuts the name down to the language code, so a script
    // code is dropped too.
    if (locale.countryCode && locale.countryCode->isEmpty())
        return locale.languageCode;
    return locale.toString();
}

std::shared_ptr<const AppLocalizations> AppLocalizations::load(const LocaleId &locale)
{
    const QString name = intl::canonicalizedLocale(localeNameFor(locale));
    // The result is ignored on purpose of the fallback: a name that no catalogue fits still
    // becomes current, and lookups then give the default texts.
    intl::initializeMessages(name);
    intl::setCurrentLanguage(name);
    std::shared_ptr<const AppLocalizations> made(new AppLocalizations());
    {
        auto &c = currentInstance();
        // The lock ends before the signal is emitted. QMutex is not recursive, so a directly
        // connected slot that calls current() would otherwise deadlock.
        QMutexLocker lock(&c.mutex);
        c.instance = made;
    }
    emit LanguageNotifier::instance()->languageChanged(name);
    return made;
}

std::shared_ptr<const AppLocalizations> AppLocalizations::current()
{
    auto &c = currentInstance();
    QMutexLocker lock(&c.mutex);
    return c.instance;
}

std::optional<QString> AppLocalizations::currentLanguageName() { return intl::currentLanguage(); }

std::optional<QString> AppLocalizations::shownLanguageName() { return intl::currentCatalogueCode(); }

const AppLocalizations &appLocalizations()
{
    static const AppLocalizations accessor;
    return accessor;
}

QString lookupWithoutKey(const QString &defaultText) { return intl::lookupMessage(defaultText, QString()); }

const QList<LocaleId> &supportedLocales()
{
    static const QList<LocaleId> locales{
        LocaleId(QStringLiteral("en")), LocaleId(QStringLiteral("ja")), LocaleId(QStringLiteral("ko")),
        LocaleId(QStringLiteral("ru")), LocaleId(QStringLiteral("vi")),
        LocaleId(QStringLiteral("zh"), QStringLiteral("CN")), LocaleId(QStringLiteral("zh"), QStringLiteral("TW")),
    };
    return locales;
}

bool AppLocalizationDelegate::isSupported(const LocaleId &locale)
{
    for (const auto &supported : supportedLocales()) {
        // The comparison is case-sensitive and ignores script and country, so zh with country HK
        // passes through the zh entries.
        if (supported.languageCode == locale.languageCode)
            return true;
    }
    return false;
}

LocaleId resolveSupportedLocale(const std::optional<LocaleId> &chosen, const QStringList &preferredNames)
{
    const auto resolveOne = [](const LocaleId &locale) -> std::optional<LocaleId> {
        const QString language = locale.languageCode.toLower();
        if (language == QLatin1String("zh")) {
            const QString script = locale.scriptCode.value_or(QString()).toLower();
            const QString country = locale.countryCode.value_or(QString()).toUpper();
            // A script outranks the country: zh_Hant_CN is traditional and zh_Hans_TW is not,
            // while zh_HK without a script is. Plain zh falls to simplified.
            const bool traditional = script == QLatin1String("hant") ||
                                     (script.isEmpty() && (country == QLatin1String("TW") || country == QLatin1String("HK") ||
                                                           country == QLatin1String("MO")));
            // Positions 5 and 6 are zh_CN and zh_TW in supportedLocales(), so reordering that list
            // must change these numbers too.
            return supportedLocales().at(traditional ? 6 : 5);
        }
        for (const auto &supported : supportedLocales()) {
            if (supported.languageCode == language)
                return supported;
        }
        return std::nullopt;
    };
    // An unsupported choice goes straight to English without trying the preferred names: chosen fr
    // with preferred ja gives en.
    if (chosen) {
        if (auto found = resolveOne(*chosen))
            return *found;
    } else {
        for (const QString &name : preferredNames) {
            if (auto found = resolveOne(LocaleId::fromName(name)))
                return *found;
        }
    }
    return supportedLocales().first();
}

LanguageNotifier *LanguageNotifier::instance()
{
    static LanguageNotifier *notifier = [] {
        auto *n = new LanguageNotifier();
        // The first call may come from a worker thread; the notifier is moved to the application's
        // thread so that it does not stay tied to that worker.
        if (auto *app = QCoreApplication::instance())
            n->moveToThread(app->thread());
        return n;
    }();
    return notifier;
}

void followLanguage(QObject *model, std::function<void()> rebuild)
{
    if (!model)
        return;
    // With model as the context object, the connection ends when the model is destroyed and the
    // lambda runs in the model's thread. The rebuild comes first so that readers woken by the
    // notifications see the new data.
    QObject::connect(LanguageNotifier::instance(), &LanguageNotifier::languageChanged, model, [model, rebuild = std::move(rebuild)]() {
        if (rebuild)
            rebuild();
        const QMetaObject *meta = model->metaObject();
        QList<int> announced;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaMethod notify = meta->property(i).notifySignal();
            // Properties may share a notify signal, which is then sent once. Signals with
            // parameters are skipped because the invoke below passes none.
            if (!notify.isValid() || notify.parameterCount() != 0 || announced.contains(notify.methodIndex()))
                continue;
            announced << notify.methodIndex();
            notify.invoke(model, Qt::DirectConnection);
        }
        // A list's rows read their texts when asked: every row is asked again.
        if (auto *list = qobject_cast<QAbstractItemModel *>(model); list && list->rowCount() > 0)
            emit list->dataChanged(list->index(0, 0), list->index(list->rowCount() - 1, qMax(0, list->columnCount() - 1)));
    });
}

QmlTexts::QmlTexts(QObject *parent) : QObject(parent)
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &QmlTexts::languageChanged);
}

QString QmlTexts::currentLanguage() const { return AppLocalizations::currentLanguageName().value_or(QString()); }

QmlTexts *registerQmlTexts(const char *uri)
{
    // Only the first call's uri takes effect; later calls return the same object whatever they
    // pass.
    static QmlTexts *texts = [uri] {
        auto *t = new QmlTexts();
        qmlRegisterSingletonInstance(uri, 1, 0, "L10n", t);
        return t;
    }();
    return texts;
}

namespace {
// The account records name an unknown plan in the current language.
const bool g_unknownPlanNameInstalled = (setUnknownPlanNameProvider([] { return appLocalizations().unknownPlanName(); }), true);
} // namespace
