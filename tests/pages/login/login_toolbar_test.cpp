// The sign-in toolbar's choices: each writes a copy of its settings record
// with one field changed.
#include "l10n/l10n.h"
#include "pages/login/login_toolbar.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Builds LoginToolbarModel over shared setting cells and checks that choices land in the cells and
// that the getters read them back. The fixture owns the cells, and sources() hands them to the
// model together with callbacks that capture the fixture, so the fixture has to outlive the model;
// each test declares it first. Settings travel through the cells, while opened views and chats are
// only counted. A language choice and a remote configuration change both reach the page through
// changed().
struct ToolbarFixture {
    std::shared_ptr<cells::Cell<AppSettingProps>> app =
        std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSettingProvider"), AppSettingProps{});
    std::shared_ptr<cells::Cell<ThemeProps>> theme =
        std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("themeSettingProvider"), ThemeProps{});
    QString crisp;
    QObject notifier;
    int themeViews = 0;
    int chats = 0;

    LoginToolbarSources sources()
    {
        LoginToolbarSources s;
        s.appSetting = app;
        s.themeSetting = theme;
        // Reads crisp at each call, so a test can change the address after the model is built.
        s.customerServiceAddress = [this]() { return crisp; };
        s.onRemoteConfigChanged = [this](QObject *context, std::function<void()> fn) {
            // Renaming the notifier runs the model's callback. QObject emits this signal only when
            // the name differs, and using context as the receiver ends the connection when that
            // object is destroyed.
            return QObject::connect(&notifier, &QObject::objectNameChanged, context, std::move(fn));
        };
        s.openThemeView = [this](QObject *) { ++themeViews; };
        s.openCustomerService = [this](QObject *) { ++chats; };
        return s;
    }
};

TEST(LoginToolbarLanguage, DefaultIsCheckedUntilALanguageIsChosen)
{
    ToolbarFixture f;
    LoginToolbarModel model(f.sources());
    // With no locale stored the label is empty, although the default entry in the list is checked.
    EXPECT_EQ(model.languageLabel(), QString());
    const QVariantList entries = model.languages();
    ASSERT_EQ(entries.size(), 8);
    const QStringList order = LoginToolbar::languageValues();
    EXPECT_EQ(order, (QStringList{QStringLiteral("system"), QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"),
                                  QStringLiteral("ru"), QStringLiteral("vi"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")}));
    EXPECT_TRUE(entries[0].toMap()[QStringLiteral("checked")].toBool());
    EXPECT_EQ(entries[0].toMap()[QStringLiteral("label")].toString(), appLocalizations().defaultText());
    // Each language by its own name, as the catalogues hold it, whether or
    // not a catalogue is loaded.
    EXPECT_EQ(entries[3].toMap()[QStringLiteral("label")].toString(), QStringLiteral("한국어"));
    EXPECT_EQ(entries[4].toMap()[QStringLiteral("label")].toString(), QStringLiteral("Русский"));

    QSignalSpy changed(&model, &LoginToolbarModel::changed);
    model.chooseLanguage(QStringLiteral("zh_CN"));
    EXPECT_EQ(f.app->value().locale, QStringLiteral("zh_CN"));
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(model.languageLabel(), QStringLiteral("中文简体"));
    // Index 6 is zh_CN in the order checked above, and the check mark has moved there from index
    // 0.
    EXPECT_TRUE(model.languages()[6].toMap()[QStringLiteral("checked")].toBool());
    EXPECT_FALSE(model.languages()[0].toMap()[QStringLiteral("checked")].toBool());

    model.chooseLanguage(QStringLiteral("system"));
    // The system choice is stored as an absent locale, not as the text "system".
    EXPECT_FALSE(f.app->value().locale.has_value());
    model.chooseLanguage(QStringLiteral("fr")); // not offered
    EXPECT_FALSE(f.app->value().locale.has_value());
}

TEST(LoginToolbarLanguage, OtherSettingsStayAsTheyWere)
{
    ToolbarFixture f;
    AppSettingProps props;
    props.autoRun = true;
    props.locale = QStringLiteral("en");
    f.app->set(props);
    LoginToolbarModel model(f.sources());
    EXPECT_EQ(model.languageLabel(), QStringLiteral("English"));
    model.chooseLanguage(QStringLiteral("ja"));
    AppSettingProps expected = props;
    expected.locale = QStringLiteral("ja");
    // Comparing the whole record also catches a choice that drops autoRun or resets another field.
    EXPECT_EQ(f.app->value(), expected);
}

TEST(LoginToolbarTheme, ModesPureBlackAndThePage)
{
    ToolbarFixture f;
    LoginToolbarModel model(f.sources());
    EXPECT_EQ(model.themeMode(), QStringLiteral("system"));
    model.chooseTheme(QStringLiteral("dark"));
    EXPECT_EQ(f.theme->value().themeMode, ThemeMode::dark);
    EXPECT_EQ(model.themeMode(), QStringLiteral("dark"));
    model.setPureBlack(true);
    EXPECT_TRUE(f.theme->value().pureBlack);
    EXPECT_EQ(f.theme->value().themeMode, ThemeMode::dark); // pure black keeps the mode
    model.chooseTheme(QStringLiteral("light"));
    EXPECT_EQ(f.theme->value().themeMode, ThemeMode::light);
    // The reverse also holds: choosing a mode keeps pure black.
    EXPECT_TRUE(f.theme->value().pureBlack);
    // This entry is a command, not a mode: it opens the theme view and leaves the stored mode at
    // light.
    model.chooseTheme(QStringLiteral("settings"));
    EXPECT_EQ(f.themeViews, 1);
    EXPECT_EQ(f.theme->value().themeMode, ThemeMode::light);
}

TEST(LoginToolbarService, ButtonFollowsTheRemoteConfiguration)
{
    ToolbarFixture f;
    LoginToolbarModel model(f.sources());
    EXPECT_FALSE(model.customerServiceVisible());
    QSignalSpy changed(&model, &LoginToolbarModel::changed);
    f.crisp = QStringLiteral("crisp-site-id");
    // The address is set before the signal, so a listener that reads the model on changed()
    // already finds it.
    f.notifier.setObjectName(QStringLiteral("arrived"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(model.customerServiceVisible());
    model.openCustomerService();
    EXPECT_EQ(f.chats, 1);
    f.crisp.clear();
    // No signal is sent this time, so the result shows that visibility is worked out from the
    // current address at each read.
    EXPECT_FALSE(model.customerServiceVisible());
}

} // namespace
