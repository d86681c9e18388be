#pragma once
// The checks of the input dialogs and the list and map input pages. Each
// returns the error text to show, or an empty text when the input is fine.
// "TextInputLimits" in QML (the limits every text field uses).

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace InputRules {

// Splits at every "," or "，", trims each part, drops empty parts and keeps
// repeated parts once, in their first position.
QStringList splitValues(const QString &text);

// Adding to a list: no value left, a value longer than maxLength (0: no
// limit), or a value already among current.
QString listAddError(const QString &text, const QStringList &current, int maxLength);
// Editing entry `index` of a list: the trimmed text must not be blank, nor
// equal another entry (its own text is fine), nor be longer than maxLength.
QString listEditError(const QString &text, const QStringList &current, int index, int maxLength);
// A map entry: the key must not be another entry's key nor empty; the value
// must not be empty. editedKey: the key of the entry being edited, or none.
QString mapKeyError(const QString &key, const QStringList &keys, const std::optional<QString> &editedKey);
QString mapValueError(const QString &value);
// AddDialog's own checks when its fields have no validator: "<field> cannot
// be empty".
QString requiredError(const QString &text, const QString &fieldName);

// InputDialog: the first button is "reset" (closing with resetValue) only when
// a reset value is given and differs from the text; else "cancel".
bool offersReset(const QString &text, const QString &resetValue, bool hasResetValue);

// The counter under a limited field: "length/max"; empty without a limit.
QString counterText(int length, int max);

// The text cut to max characters (0: unchanged).
QString limit(const QString &text, int max);
// Digits only, at most 5 (port numbers).
QString digitsOnly(const QString &text);

} // namespace InputRules

class TextInputLimits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString limit(const QString &text, int max) const { return InputRules::limit(text, max); }
    Q_INVOKABLE QString counterText(int length, int max) const { return InputRules::counterText(length, max); }
    Q_INVOKABLE QString digitsOnly(const QString &text) const { return InputRules::digitsOnly(text); }
    Q_INVOKABLE QStringList splitValues(const QString &text) const { return InputRules::splitValues(text); }
    Q_INVOKABLE QString requiredError(const QString &text, const QString &fieldName) const
    {
        return InputRules::requiredError(text, fieldName);
    }
    Q_INVOKABLE bool offersReset(const QString &text, const QString &resetValue, bool hasResetValue) const
    {
        return InputRules::offersReset(text, resetValue, hasResetValue);
    }
};
