#pragma once
// The catalogues (one per language, each a table from message key to text)
// and the process-wide message lookup that the text accessor asks.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// One value inserted into a message with arguments: a text, inserted
// unchanged, or an integer, written in plain decimal digits.
class MessageArg {
public:
    MessageArg(int number) : m_value(qint64(number)) {}
    MessageArg(qint64 number) : m_value(number) {}
    MessageArg(QString text) : m_value(std::move(text)) {}

    bool isNumber() const { return std::holds_alternative<qint64>(m_value); }
    qint64 number() const { return isNumber() ? std::get<qint64>(m_value) : 0; }
    // The value as it appears in a message.
    QString text() const;

private:
    std::variant<QString, qint64> m_value;
};
using MessageArgs = QList<MessageArg>;

namespace intl {

// The CLDR plural categories.
enum class PluralCategory { zero, one, two, few, many, other };
// "zero", "one", ... "other"; nothing for any other name.
QString pluralCategoryName(PluralCategory category);
std::optional<PluralCategory> pluralCategoryFromName(const QString &name);

// The plural category of a count in a language (a locale name; only its
// language part counts): Russian one, few, many or other; English one or
// other; Japanese, Korean, Vietnamese, Chinese and every other language other.
// A count with a whole value is that integer (1.0 counts as 1).
PluralCategory pluralCategory(const QString &language, double count);

// One catalogue entry: a fixed text, a template split into literal pieces
// and argument positions, or a plural choice among such templates, so that
// building the message only chooses and joins.
class MessageEntry {
public:
    struct Piece {
        QString literal;
        int argIndex = -1; // >= 0: the argument at this position
    };
    static MessageEntry fixed(QString text);
    // Splits a template at each "{name}" of one of paramNames.
    static MessageEntry fromTemplate(const QString &templ, const QStringList &paramNames);
    // A choice among templates by the plural category, in language, of the
    // argument at countIndex. forms must hold an "other" form.
    static MessageEntry plural(const QList<std::pair<PluralCategory, QString>> &forms, const QStringList &paramNames,
                               int countIndex, const QString &language);

    bool takesArguments() const { return m_takesArguments; }
    int argumentCount() const { return m_argumentCount; }
    bool isPlural() const { return m_countIndex >= 0; }
    // The categories of a plural entry's forms, in catalogue order; empty otherwise.
    QList<PluralCategory> pluralForms() const;
    // Placeholder names in the order they appear in the template (the "other"
    // form of a plural entry).
    QStringList placeholders() const;
    // The same of one form of a plural entry.
    QStringList placeholders(PluralCategory form) const;
    // The text as the catalogue holds it, placeholders unfilled: the fixed
    // text, the template, or the given form of a plural entry (empty when the
    // entry has no such form).
    QString templateText(PluralCategory form = PluralCategory::other) const;
    // The fixed text, or the template's text with the arguments inserted.
    // Nothing when the argument count does not match.
    std::optional<QString> build(const MessageArgs &args) const;

private:
    struct Form {
        PluralCategory category = PluralCategory::other;
        QString text;
        QList<Piece> pieces;
        QStringList placeholders;
    };
    static Form splitTemplate(const QString &templ, const QStringList &paramNames);
    const Form *chooseForm(const MessageArgs &args) const;

    bool m_takesArguments = false;
    int m_argumentCount = 0;
    QString m_text;
    QList<Form> m_forms;
    int m_countIndex = -1;
    QString m_language;
};

// A language's catalogue; built in full from its data on first use and never
// changed afterwards.
class MessageLookup {
public:
    MessageLookup(QString localeName, QHash<QString, MessageEntry> messages);
    const QString &localeName() const { return m_localeName; }
    const MessageEntry *find(const QString &key) const;
    QStringList keys() const; // ascending by code unit
    int size() const { return int(m_messages.size()); }

private:
    QString m_localeName;
    QHash<QString, MessageEntry> m_messages;
};

// The catalogue codes, in their fixed order: en, ja, ko, ru, vi, zh_CN, zh_TW.
const QStringList &catalogueCodes();

// Name forms used to fit a locale name to a set of known names.
QString canonicalizedLocale(const QString &name);
QString languageAndRegionForm(const QString &name);
QString languageOnlyForm(const QString &name);
// The first of name, its canonical, language-and-region and language-only form
// that isKnown accepts.
std::optional<QString> fitLocaleName(const QString &name, const std::function<bool(const QString &)> &isKnown);

// The catalogue whose code equals code exactly, created on first use; null for
// any other text or when the program carries no data for that language.
std::shared_ptr<const MessageLookup> findExact(const QString &code);
bool messagesExistFor(const QString &code);
std::shared_ptr<const MessageLookup> findGeneratedMessagesFor(const QString &localeName);

// Registers the catalogue that fits localeName; false when none fits.
bool initializeMessages(const QString &localeName);

// The current language of the lookup (a locale name), none before the first load.
std::optional<QString> currentLanguage();
// The code of the catalogue the current language's texts come from ("en",
// "zh_TW", ...); "en" when none fits it (the English texts show); none
// before a language is set.
std::optional<QString> currentCatalogueCode();
void setCurrentLanguage(const QString &localeName);

// The one lookup every accessor member makes: the current language's entry
// under key (or under defaultText when key is empty), else defaultText.
QString lookupMessage(const QString &defaultText, const QString &key, const MessageArgs &args = {});

// Codes registered so far (for diagnostics and tests).
QStringList registeredCodes();
// How many catalogues have been built in this process, per code.
int creationCount(const QString &code);

// The names and types of a message's parameters, in argument order, as the
// catalogue data declares them: empty for a fixed text.
struct MessageParam {
    QString name;
    bool isNumber = false;
    std::optional<QString> supplied; // a value the accessor member passes itself
};
const QHash<QString, QList<MessageParam>> &messageParameters();

// Test hook: forget registrations, the current language and the last lookup
// (built catalogues stay built).
void resetLookupForTests();

} // namespace intl
