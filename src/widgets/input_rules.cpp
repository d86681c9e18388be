/*
 * Holds the checks and text helpers behind the input dialogs and pages. They keep no state of
 * their own and take current entries as arguments; where several errors apply, the order of the
 * tests decides which text is shown.
 */
#include "widgets/input_rules.h"

#include "l10n/l10n.h"

#include <QRegularExpression>

#include <optional>

// For example " a,b,,a" gives "a" and "b". The comparison is case-sensitive.
QStringList InputRules::splitValues(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[,\uFF0C]"));
    QStringList values;
    for (const QString &part : text.split(separator)) {
        const QString value = part.trimmed();
        if (!value.isEmpty() && !values.contains(value))
            values.append(value);
    }
    return values;
}

QString InputRules::listAddError(const QString &text, const QStringList &current, int maxLength)
{
    const AppLocalizations &texts = appLocalizations();
    const QStringList values = splitValues(text);
    if (values.isEmpty())
        return texts.emptyTip(texts.value());
    // Lengths of all values are tested before any duplicate: with limit 3 and "a" already listed,
    // "a,long" reports the length.
    for (const QString &value : values) {
        if (maxLength > 0 && value.size() > maxLength)
            return texts.maxLengthTip(texts.value(), maxLength);
    }
    for (const QString &value : values) {
        if (current.contains(value))
            return texts.existsTip(texts.value());
    }
    return {};
}

// An index of -1 exempts no entry, so the text is compared with all of them.
QString InputRules::listEditError(const QString &text, const QStringList &current, int index, int maxLength)
{
    const AppLocalizations &texts = appLocalizations();
    const QString value = text.trimmed();
    for (int i = 0; i < current.size(); ++i) {
        if (i != index && current.at(i) == value)
            return texts.existsTip(texts.value());
    }
    if (value.isEmpty())
        return texts.emptyTip(texts.value());
    if (maxLength > 0 && value.size() > maxLength)
        return texts.maxLengthTip(texts.value(), maxLength);
    return {};
}

QString InputRules::mapKeyError(const QString &key, const QStringList &keys, const std::optional<QString> &editedKey)
{
    const AppLocalizations &texts = appLocalizations();
    // Keeping the edited entry's own key passes, even if another row repeats that key.
    if (keys.contains(key) && (!editedKey || *editedKey != key))
        return texts.existsTip(texts.key());
    if (key.isEmpty())
        return texts.emptyTip(texts.key());
    return {};
}

QString InputRules::mapValueError(const QString &value)
{
    const AppLocalizations &texts = appLocalizations();
    return value.isEmpty() ? texts.emptyTip(texts.value()) : QString();
}

QString InputRules::requiredError(const QString &text, const QString &fieldName)
{
    return text.isEmpty() ? appLocalizations().emptyTip(fieldName) : QString();
}

bool InputRules::offersReset(const QString &text, const QString &resetValue, bool hasResetValue)
{
    return hasResetValue && text != resetValue;
}

QString InputRules::counterText(int length, int max)
{
    if (max <= 0)
        return {};
    return QString::number(length) + QLatin1Char('/') + QString::number(max);
}

QString InputRules::limit(const QString &text, int max)
{
    // Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    return max > 0 && text.size() > max ? text.left(max) : text;
}

// Accepts ASCII digits only, not those of other scripts.
QString InputRules::digitsOnly(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // Cut after filtering, so "12a34567" gives "12345". The number's range is not checked: "99999"
    // passes.
    return digits.left(5);
}
