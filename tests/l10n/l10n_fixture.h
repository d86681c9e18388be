#pragma once

#include "l10n/intl/messages_all.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <QFile>

// Every test starts with no language loaded and no catalogue registered.
class L10nTest : public ::testing::Test {
protected:
    void SetUp() override { intl::resetLookupForTests(); }
    void TearDown() override { intl::resetLookupForTests(); }

    static void loadName(const QString &name) { AppLocalizations::load(LocaleId::fromName(name)); }
};

// The catalogue codes whose data the program carries.
inline QStringList availableCatalogues()
{
    QStringList codes;
    for (const auto &code : intl::catalogueCodes()) {
        if (intl::messagesExistFor(code))
            codes.append(code);
    }
    return codes;
}

inline QByteArray catalogueFile(const QString &code)
{
    QFile file(QStringLiteral(":/dravik/l10n/messages_%1.json").arg(code));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pretty-printing for failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
