#pragma once
// A language switch inside a test, as the page's language menu does it: the
// texts load, then the models hear of it. English is loaded at the start and
// again at the end, whatever happens in between.

#include "l10n/l10n.h"
#include "l10n/locale_id.h"
#include "pages/login/sign_in_page_model.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class LanguageSwitch {
public:
    LanguageSwitch() { to("en"); }
    ~LanguageSwitch() { to("en"); }
    LanguageSwitch(const LanguageSwitch &) = delete;
    LanguageSwitch &operator=(const LanguageSwitch &) = delete;

    static void to(const char *name)
    {
        AppLocalizations::load(LocaleId::fromName(QString::fromLatin1(name)));
        QCoreApplication::processEvents();
    }
};

// A message a sign-in model shows, and its words in a language.
template <typename Model> struct ShownMessage {
    const char *name;
    QString (Model::*read)() const;
    std::function<QString(const AppLocalizations &)> words;
};

// Each message reads in English now and in Japanese once the language is
// switched (not the English words), and the model told its page to read its
// fields and its state again.
template <typename Model> void expectMessagesFollowJapanese(Model &model, const std::vector<ShownMessage<Model>> &messages)
{
    std::vector<QString> english;
    for (const auto &m : messages) {
        SCOPED_TRACE(m.name);
        english.push_back((model.*m.read)());
        ASSERT_EQ(english.back(), m.words(appLocalizations()));
    }
    QSignalSpy fields(&model, &SignInPageModel::fieldsChanged);
    QSignalSpy state(&model, &SignInPageModel::stateChanged);
    LanguageSwitch::to("ja");
    EXPECT_GE(fields.count(), 1);
    EXPECT_GE(state.count(), 1);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(messages[i].name);
        const QString japanese = messages[i].words(appLocalizations());
        EXPECT_NE(japanese, english[i]);
        EXPECT_EQ((model.*messages[i].read)(), japanese);
    }
}
