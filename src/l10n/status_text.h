#pragma once
// A shown message that is put into words each time it is read, in the
// language loaded at that moment: a message that stays on screen across a
// language change reads in the new language.

#include <QString>

#include <functional>

class AppLocalizations;

class StatusText {
public:
    using Maker = std::function<QString(const AppLocalizations &)>;
    // A text that reads the same in every language (a server's own words).
    StatusText(QString fixed);
    explicit StatusText(Maker make);
    // A message without arguments, by its member: StatusText(&AppLocalizations::noPlan).
    explicit StatusText(QString (AppLocalizations::*message)() const);
    QString text() const;
    // Two messages are equal when they read the same now.
    bool operator==(const StatusText &other) const { return text() == other.text(); }

private:
    Maker m_make;
};
