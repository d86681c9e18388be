/*
 * Loads translated messages from JSON resources and answers text lookups in the current language.
 * buildCatalogue turns one resource into a MessageLookup of MessageEntry objects, which
 * messageParameters tells how many arguments to expect and which one is the count. Locale names
 * are fitted to a catalogue by trying ever less specific forms. Catalogues and the current
 * language sit in one mutex-guarded LookupState. lookupMessage gives translations only after both
 * initializeMessages and setCurrentLanguage have run, in either order; until then, and whenever no
 * entry fits, it returns the caller's default text.
 */
#include "l10n/intl/messages_all.h"

#include "foundation/json.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

// The catalogue data lives in a resource of this static library; referencing
// its initialiser keeps the linker from dropping it.
static void initCatalogueResource()
{
    // The static makes the registration run once, even with several threads. The function stands
    // outside namespace intl because Q_INIT_RESOURCE cannot be used inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(catalogues);
        return true;
    }();
    Q_UNUSED(done);
}

QString MessageArg::text() const
{
    // Numbers become plain digits without grouping, whatever the language: 1234567 gives
    // "1234567".
    if (isNumber())
        return QString::number(std::get<qint64>(m_value));
    return std::get<QString>(m_value);
}

namespace intl {

// ---------------------------------------------------------------------------
// Entries and catalogues

MessageEntry MessageEntry::fixed(QString text)
{
    MessageEntry entry;
    entry.m_text = std::move(text);
    return entry;
}

MessageEntry::Form MessageEntry::splitTemplate(const QString &templ, const QStringList &paramNames)
{
    // Cuts the template into literal pieces (argIndex -1) and argument pieces. With the parameter
    // "count", "{count} files" gives an argument piece with index 0, then the literal " files".
    // Doing this once here spares build from running the pattern again.
    Form form;
    form.text = templ;
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    qsizetype pos = 0;
    auto it = placeholder.globalMatch(templ);
    while (it.hasNext()) {
        const auto match = it.next();
        const int index = int(paramNames.indexOf(match.captured(1)));
        if (index < 0)
            continue; // braces around an unknown name stay literal text
        // pos still marks the end of the last accepted placeholder, so skipped unknown braces are
        // swept into this literal.
        if (match.capturedStart() > pos)
            form.pieces.append({templ.mid(pos, match.capturedStart() - pos), -1});
        form.pieces.append({QString(), index});
        form.placeholders.append(match.captured(1));
        pos = match.capturedEnd();
    }
    if (pos < templ.size())
        form.pieces.append({templ.mid(pos), -1});
    return form;
}

MessageEntry MessageEntry::fromTemplate(const QString &templ, const QStringList &paramNames)
{
    MessageEntry entry;
    // Set even when paramNames is empty; build then insists on exactly zero arguments.
    entry.m_takesArguments = true;
    entry.m_argumentCount = int(paramNames.size());
    entry.m_text = templ;
    entry.m_forms.append(splitTemplate(templ, paramNames));
    return entry;
}

MessageEntry MessageEntry::plural(const QList<std::pair<PluralCategory, QString>> &forms, const QStringList &paramNames,
                                  int countIndex, const QString &language)
{
    MessageEntry entry;
    entry.m_takesArguments = true;
    entry.m_argumentCount = int(paramNames.size());
    // An index into paramNames. A value of 0 or more is also what marks an entry as plural in
    // pluralForms, templateText and chooseForm.
    entry.m_countIndex = countIndex;
    entry.m_language = language;
    for (const auto &[category, templ] : forms) {
        Form form = splitTemplate(templ, paramNames);
        form.category = category;
        entry.m_forms.append(std::move(form));
        if (category == PluralCategory::other)
            entry.m_text = templ;
    }
    return entry;
}

QList<PluralCategory> MessageEntry::pluralForms() const
{
    QList<PluralCategory> out;
    if (m_countIndex >= 0) {
        for (const auto &form : m_forms)
            out.append(form.category);
    }
    return out;
}

QString MessageEntry::templateText(PluralCategory category) const
{
    // Entries without plural forms ignore the category and give their single text.
    if (m_countIndex < 0)
        return m_text;
    for (const auto &form : m_forms) {
        if (form.category == category)
            return form.text;
    }
    return {};
}

QStringList MessageEntry::placeholders() const { return placeholders(PluralCategory::other); }

QStringList MessageEntry::placeholders(PluralCategory category) const
{
    for (const auto &form : m_forms) {
        if (form.category == category)
            return form.placeholders;
    }
    return {};
}

const MessageEntry::Form *MessageEntry::chooseForm(const MessageArgs &args) const
{
    if (m_forms.isEmpty())
        return nullptr;
    // Covers plain templates, which have one form, and keeps args.at below within range.
    if (m_countIndex < 0 || m_countIndex >= args.size())
        return &m_forms.first();
    const auto find = [this](PluralCategory category) -> const Form * {
        for (const auto &form : m_forms) {
            if (form.category == category)
                return &form;
        }
        return nullptr;
    };
    const MessageArg &arg = args.at(m_countIndex);
    // A count passed as text is parsed; text that is not a number gives 0 and so selects like a
    // zero count.
    const double count = arg.isNumber() ? double(arg.number()) : arg.text().toDouble();
    // Exact 0, 1 and 2 take their own form where the entry has one.
    const Form *form = nullptr;
    // These tests come before the language rule so that an entry can word them specially. In
    // Russian a count of 2 takes a "two" form if present; otherwise pluralCategory gives few. In
    // English 0 takes "zero" if present, else other.
    if (count == 0)
        form = find(PluralCategory::zero);
    else if (count == 1)
        form = find(PluralCategory::one);
    else if (count == 2)
        form = find(PluralCategory::two);
    if (!form)
        form = find(pluralCategory(m_language, count));
    if (!form)
        form = find(PluralCategory::other);
    // m_forms is known to be non-empty here, so a form is always returned from this point.
    return form ? form : &m_forms.first();
}

std::optional<QString> MessageEntry::build(const MessageArgs &args) const
{
    // Fixed texts ignore whatever arguments are passed.
    if (!m_takesArguments)
        return m_text;
    // A wrong argument count yields nothing, which lookupMessage turns into the default text; it
    // also keeps texts.at below within range, since piece indexes are below m_argumentCount.
    if (args.size() != m_argumentCount)
        return std::nullopt;
    const Form *form = chooseForm(args);
    if (!form)
        return std::nullopt;
    QString out;
    QList<QString> texts;
    texts.reserve(args.size());
    // Only an estimate to avoid reallocations: each argument is counted once, though a form may
    // use it twice or not at all.
    qsizetype length = 0;
    for (const auto &arg : args) {
        texts.append(arg.text());
        length += texts.back().size();
    }
    for (const auto &piece : form->pieces)
        length += piece.literal.size();
    out.reserve(length);
    for (const auto &piece : form->pieces)
        out += piece.argIndex >= 0 ? texts.at(piece.argIndex) : piece.literal;
    return out;
}

// ---------------------------------------------------------------------------
// Plural categories

QString pluralCategoryName(PluralCategory category)
{
    switch (category) {
    case PluralCategory::zero: return QStringLiteral("zero");
    case PluralCategory::one: return QStringLiteral("one");
    case PluralCategory::two: return QStringLiteral("two");
    case PluralCategory::few: return QStringLiteral("few");
    case PluralCategory::many: return QStringLiteral("many");
    case PluralCategory::other: return QStringLiteral("other");
    }
    return {};
}

std::optional<PluralCategory> pluralCategoryFromName(const QString &name)
{
    for (auto category : {PluralCategory::zero, PluralCategory::one, PluralCategory::two, PluralCategory::few,
                          PluralCategory::many, PluralCategory::other}) {
        if (pluralCategoryName(category) == name)
            return category;
    }
    return std::nullopt;
}

PluralCategory pluralCategory(const QString &language, double count)
{
    // Reducing the name first lets "ru_RU" and "ru" share one rule.
    const QString code = languageOnlyForm(language).toLower();
    // Infinity, NaN and fractions are not whole. The bound stays below 2^53, up to which a double
    // holds each whole number exactly, and keeps the qint64 conversion below in range.
    const bool whole = std::isfinite(count) && count == std::floor(count) && std::fabs(count) < 9e15;
    if (code == QLatin1String("en"))
        return whole && count == 1 ? PluralCategory::one : PluralCategory::other;
    if (code == QLatin1String("ru")) {
        if (!whole)
            return PluralCategory::other;
        // The sign is dropped, so -21 is treated like 21. The last digit decides, except that 11
        // to 14 go to many: 21 is one, 22 is few, while 5, 11 and 12 are many.
        const qint64 n = qint64(std::fabs(count));
        const qint64 mod10 = n % 10, mod100 = n % 100;
        if (mod10 == 1 && mod100 != 11)
            return PluralCategory::one;
        if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
            return PluralCategory::few;
        return PluralCategory::many;
    }
    // The remaining languages make no distinction by count in this function.
    return PluralCategory::other;
}

MessageLookup::MessageLookup(QString localeName, QHash<QString, MessageEntry> messages)
    : m_localeName(std::move(localeName)), m_messages(std::move(messages))
{
}

const MessageEntry *MessageLookup::find(const QString &key) const
{
    // The pointer leads into this catalogue's own hash, so a caller must keep the catalogue alive
    // while using the entry.
    const auto it = m_messages.constFind(key);
    return it == m_messages.constEnd() ? nullptr : &it.value();
}

QStringList MessageLookup::keys() const
{
    QStringList keys = m_messages.keys();
    // QHash returns keys in no defined order; sorting makes the list repeatable.
    std::sort(keys.begin(), keys.end()); // QString's operator< compares code units
    return keys;
}

const QStringList &catalogueCodes()
{
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"),
                                   QStringLiteral("ru"), QStringLiteral("vi"), QStringLiteral("zh_CN"),
                                   QStringLiteral("zh_TW")};
    return codes;
}

const QHash<QString, QList<MessageParam>> &messageParameters()
{
    // Read once, on first use. If the resource cannot be opened, the empty result stays for the
    // rest of the run, and buildCatalogue then skips plural entries and treats string entries as
    // fixed texts.
    static const QHash<QString, QList<MessageParam>> params = [] {
        initCatalogueResource();
        QHash<QString, QList<MessageParam>> out;
        QFile file(QStringLiteral(":/dravik/l10n/message_arguments.json"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const Json doc = json::parse(file.readAll());
        const Json &arguments = json::at(doc, "arguments");
        if (!arguments.is_object())
            return out;
        // Accepts "name:type" with an optional "=value". For example, "n:int=5" gives the name n,
        // a number, with "5" supplied, while "label:string" leaves supplied absent.
        static const QRegularExpression declaration(QStringLiteral("^(\\w+):(string|int)(?:=(.*))?$"));
        for (auto it = arguments.begin(); it != arguments.end(); ++it) {
            QList<MessageParam> list;
            for (const auto &item : it.value()) {
                const auto match = declaration.match(item.is_string() ? item.get<QString>() : QString());
                if (!match.hasMatch())
                    continue;
                MessageParam param{match.captured(1), match.captured(2) == QLatin1String("int"), std::nullopt};
                // Tests whether the group took part, not whether it is empty: "label:string="
                // supplies an empty text, which differs from supplying none.
                if (match.hasCaptured(3))
                    param.supplied = match.captured(3);
                list.append(param);
            }
            out.insert(QString::fromStdString(it.key()), list);
        }
        return out;
    }();
    return params;
}

namespace {

// The mutex guards all the other fields. built holds the catalogues already parsed, while
// registered holds those that lookupMessage may use, keyed by fitted name. hasLastLookup is
// separate from lastCatalogue because a null catalogue is a valid remembered answer.
struct LookupState {
    QMutex mutex;
    bool initialized = false;
    std::map<QString, std::shared_ptr<const MessageLookup>> registered;
    std::optional<QString> currentLanguage;
    bool hasLastLookup = false;
    QString lastLanguage;
    std::shared_ptr<const MessageLookup> lastCatalogue;
    // Built catalogues, by code (kept for the rest of the run).
    std::map<QString, std::shared_ptr<const MessageLookup>> built;
    std::map<QString, int> creations;
};

LookupState &state()
{
    static LookupState s;
    return s;
}

// The separator of a locale name: its third character when that is "-" or "_",
// else its fourth when that is; -1 without one.
qsizetype separatorIndex(const QString &name)
{
    for (qsizetype i : {qsizetype(2), qsizetype(3)}) {
        if (name.size() > i && (name.at(i) == QLatin1Char('-') || name.at(i) == QLatin1Char('_')))
            return i;
    }
    return -1;
}

bool isSeparator(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('_'); }

// Up to three characters count as a region code and are upper-cased, "tw" to "TW"; longer parts
// such as "Hans" keep their case.
QString regionCase(const QString &region) { return region.size() <= 3 ? region.toUpper() : region; }

std::shared_ptr<const MessageLookup> buildCatalogue(const QString &code)
{
    initCatalogueResource();
    QFile file(QStringLiteral(":/dravik/l10n/messages_%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const Json doc = json::parse(file.readAll());
    if (!doc.is_object())
        return nullptr;
    // Reached with the state's mutex held, which works because messageParameters does not lock it.
    // QMutex is not recursive, so calling a function that locks the state from here would
    // deadlock.
    const auto &params = messageParameters();
    QHash<QString, MessageEntry> messages;
    messages.reserve(qsizetype(doc.size()));
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const auto p = params.constFind(key);
        if (it.value().is_object()) {
            // A plural entry: {"one": "...", "few": "...", ..., "other": "..."},
            // chosen by the message's first integer argument.
            if (p == params.constEnd())
                continue;
            QStringList names;
            int countIndex = -1;
            for (const auto &param : *p) {
                // names.size() before the append is the position of the current parameter. For
                // name:string, count:int, the count index becomes 1; later integers do not change
                // it.
                if (countIndex < 0 && param.isNumber)
                    countIndex = int(names.size());
                names.append(param.name);
            }
            QList<std::pair<PluralCategory, QString>> forms;
            bool hasOther = false;
            for (auto form = it.value().begin(); form != it.value().end(); ++form) {
                const auto category = pluralCategoryFromName(QString::fromStdString(form.key()));
                if (!category || !form.value().is_string())
                    continue;
                hasOther = hasOther || *category == PluralCategory::other;
                forms.append({*category, form.value().get<QString>()});
            }
            // Without an integer argument there is nothing to choose by, and "other" is the form
            // chooseForm falls back to. A skipped entry makes lookupMessage return the default
            // text.
            if (countIndex < 0 || !hasOther)
                continue;
            messages.insert(key, MessageEntry::plural(forms, names, countIndex, code));
            continue;
        }
        if (!it.value().is_string())
            continue;
        const QString text = it.value().get<QString>();
        // A message without declared parameters is kept verbatim, so braces in it are ordinary
        // characters.
        if (p == params.constEnd()) {
            messages.insert(key, MessageEntry::fixed(text));
        } else {
            QStringList names;
            for (const auto &param : *p)
                names.append(param.name);
            messages.insert(key, MessageEntry::fromTemplate(text, names));
        }
    }
    return std::make_shared<const MessageLookup>(code, std::move(messages));
}

// Requires the state's mutex.
std::shared_ptr<const MessageLookup> findExactLocked(LookupState &s, const QString &code)
{
    // Names outside the fixed list stop here, before any resource is opened.
    if (!catalogueCodes().contains(code))
        return nullptr;
    const auto it = s.built.find(code);
    if (it != s.built.end())
        return it->second;
    auto catalogue = buildCatalogue(code);
    // A failed build is not remembered, so a later request tries the resource again.
    if (catalogue) {
        s.built.emplace(code, catalogue);
        ++s.creations[code];
    }
    return catalogue;
}

std::optional<QString> fitToCodes(LookupState &s, const QString &name)
{
    // The test builds the candidate's catalogue as a side effect. A listed code whose resource
    // fails to load does not count as a fit, and the next form is tried; after a fit,
    // findExactLocked answers from built.
    return fitLocaleName(name, [&](const QString &candidate) {
        return catalogueCodes().contains(candidate) && findExactLocked(s, candidate) != nullptr;
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Name forms

QString canonicalizedLocale(const QString &name)
{
    // Five characters is the shortest language, separator and two-letter region: "zh-cn" becomes
    // "zh_CN". Shorter names come back unchanged.
    if (name.size() < 5)
        return name;
    const qsizetype sep = separatorIndex(name);
    if (sep < 0)
        return name;
    return name.left(sep) + QLatin1Char('_') + regionCase(name.mid(sep + 1));
}

QString languageAndRegionForm(const QString &name)
{
    // Ten characters is the shortest name with a two-letter language, four-letter script and
    // two-letter region.
    if (name.size() < 10)
        return name;
    const qsizetype sep = separatorIndex(name);
    if (sep < 0)
        return name;
    const QString rest = name.mid(sep + 1);
    // Drops a four-character script part: for "zh_Hant_TW" the rest is "Hant_TW", whose fifth
    // character is a separator, so "TW" remains and the result is "zh_TW".
    const QString region = rest.size() > 4 && isSeparator(rest.at(4)) ? rest.mid(5) : rest;
    return name.left(sep) + QLatin1Char('_') + regionCase(region);
}

QString languageOnlyForm(const QString &name)
{
    if (name.size() < 2)
        return name;
    const qsizetype sep = separatorIndex(name);
    if (sep >= 0)
        return name.left(sep).toLower();
    // Without a separator, up to three characters are taken as a language code, "EN" to "en";
    // longer text is returned as it stands.
    return name.size() <= 3 ? name.toLower() : name;
}

std::optional<QString> fitLocaleName(const QString &name, const std::function<bool(const QString &)> &isKnown)
{
    // The order runs from the exact name to the bare language, and the first known form wins.
    // Against catalogueCodes, "zh_Hant_TW" fits "zh_TW" and "ru_RU" fits "ru", but "zh_HK" fits
    // nothing because plain "zh" is not listed.
    for (const QString &candidate :
         {name, canonicalizedLocale(name), languageAndRegionForm(name), languageOnlyForm(name)}) {
        if (isKnown(candidate))
            return candidate;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Registry

std::shared_ptr<const MessageLookup> findExact(const QString &code)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    return findExactLocked(s, code);
}

bool messagesExistFor(const QString &code) { return findExact(code) != nullptr; }

std::shared_ptr<const MessageLookup> findGeneratedMessagesFor(const QString &localeName)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    const auto fit = fitToCodes(s, localeName);
    return fit ? findExactLocked(s, *fit) : nullptr;
}

bool initializeMessages(const QString &localeName)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    // A name that fits no catalogue returns before the state is marked initialised, so a failed
    // first call leaves lookups on their default texts.
    const auto fit = fitToCodes(s, localeName);
    if (!fit)
        return false;
    if (!s.initialized) {
        s.initialized = true;
        s.registered.clear();
    }
    if (s.registered.count(*fit))
        return true;
    auto catalogue = findExactLocked(s, canonicalizedLocale(*fit));
    if (!catalogue)
        return false;
    s.registered.emplace(*fit, std::move(catalogue));
    // A cached "no catalogue" answer may now be wrong for the current language.
    s.hasLastLookup = false;
    s.lastCatalogue.reset();
    return true;
}

std::optional<QString> currentLanguage()
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    return s.currentLanguage;
}

std::optional<QString> currentCatalogueCode()
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.currentLanguage)
        return std::nullopt;
    // Fits against the registered catalogues, as lookupMessage does, rather than against all that
    // could be built.
    const auto fit = fitLocaleName(*s.currentLanguage, [&](const QString &name) { return s.registered.count(name) > 0; });
    // This "en" is only the reported code: in the same state lookupMessage returns its default
    // text and does not consult an English catalogue.
    if (!s.initialized || !fit)
        return QStringLiteral("en");
    return *fit;
}

void setCurrentLanguage(const QString &localeName)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    // Neither loads nor registers a catalogue. The remembered lookup needs no reset, since
    // lookupMessage compares its language with this one.
    s.currentLanguage = localeName;
}

QString lookupMessage(const QString &defaultText, const QString &key, const MessageArgs &args)
{
    auto &s = state();
    std::shared_ptr<const MessageLookup> catalogue;
    {
        // The lock covers only the choice of catalogue. The shared_ptr copied out keeps that
        // catalogue alive, and it is const, so finding and building the text can run without
        // blocking other threads.
        QMutexLocker lock(&s.mutex);
        if (!s.initialized || !s.currentLanguage)
            return defaultText;
        const QString &language = *s.currentLanguage;
        // The name fitting is repeated only when the language changed or initializeMessages
        // cleared the remembered answer; a miss is remembered too.
        if (!s.hasLastLookup || s.lastLanguage != language) {
            const auto fit = fitLocaleName(language, [&](const QString &name) { return s.registered.count(name) > 0; });
            s.lastLanguage = language;
            s.lastCatalogue = fit ? s.registered.at(*fit) : nullptr;
            s.hasLastLookup = true;
        }
        catalogue = s.lastCatalogue;
    }
    if (!catalogue)
        return defaultText;
    // With an empty key, the default text itself serves as the key.
    const MessageEntry *entry = catalogue->find(key.isEmpty() ? defaultText : key);
    if (!entry)
        return defaultText;
    // On an argument mismatch the default text is returned as given, with no arguments filled in
    // here.
    return entry->build(args).value_or(defaultText);
}

QStringList registeredCodes()
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    // std::map iterates in key order, so the codes come out sorted.
    QStringList codes;
    for (const auto &[code, catalogue] : s.registered)
        codes.append(code);
    return codes;
}

int creationCount(const QString &code)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    const auto it = s.creations.find(code);
    // Uses find rather than operator[], so asking about a code that was not built adds no entry.
    return it == s.creations.end() ? 0 : it->second;
}

void resetLookupForTests()
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    // built and creations are left alone: parsed catalogues are reused after a reset, and their
    // creation counts do not start over.
    s.initialized = false;
    s.registered.clear();
    s.currentLanguage.reset();
    s.hasLastLookup = false;
    s.lastCatalogue.reset();
}

} // namespace intl
