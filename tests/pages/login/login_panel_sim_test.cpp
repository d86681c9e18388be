// The sign-in page against the panel simulator in both dialects: sign-in to
// the dashboard, the server's refusal in the banner, the Turnstile and the
// image captcha checks as the panel demands them.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/prefs_cipher.h"
#include "common/secure_preferences.h"
#include "pages/login/app_routes.h"
#include "pages/login/change_password_view_model.h"
#include "pages/login/login_view_model.h"
#include "pages/login/panel_login_success.h"
#include "pages/login/register_view_model.h"
#include "pages/login/reset_password_view_model.h"
#include "pages/login/sign_in_panel_adapter.h"

#include "panel_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;

namespace {

// Joins the real view models to the simulator: page, adapter, RealPanelApi, services, then the
// simulated server. Only the dialog, the navigation and the dashboard choice are replaced by
// callbacks. The base URL and the routes are shared by the whole process, so SetUp() puts both in
// a known state.
class LoginAgainstPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // The account the sign-in tests use. Its token "tok-1" is what the secure store must hold
        // after a successful sign-in.
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        setCurrentApiBaseUrl(std::nullopt);
        AppRoutes::instance()->replace(QStringLiteral("/login"));
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    // May be called again in one test to change the dialect. It replaces the adapter that an
    // existing vm points to, so makePage() has to follow before vm is used again.
    void makeServices(const char *type)
    {
        ASSERT_TRUE(panel.connect(type));
        RealPanelApiParts parts;
        // Read after connect(), because api and config refer to the client's owning pointers and
        // not to fixed objects.
        parts.api = api.get();
        parts.config = config.get();
        seam = std::make_unique<RealPanelApi>(parts);
        adapter = std::make_unique<PanelApiSignIn>(*seam);
    }

    // Builds the page over the current adapter and starts it. The secure store outlives the page,
    // so a second page can find what the first one saved.
    void makePage()
    {
        PanelLoginDeps login;
        login.selectDashboard = [this]() { dashboardSelected = true; };
        login.navigateHome = [](PanelLoginNavigation) { AppRoutes::instance()->replace(QStringLiteral("/home")); };
        LoginViewModelDeps deps;
        deps.panel = adapter.get();
        deps.readSecure = [this](const QString &key) { return secure.getString(key); };
        deps.writeSecure = [this](const QString &key, const QString &value) { secure.setString(key, value); };
        // Answers at once in place of a dialog and notes the site key, so an empty dialogKeys
        // proves that no dialog was asked for.
        deps.turnstileDialog = [this](QObject *, QString siteKey) {
            dialogKeys << siteKey;
            return turnstileAnswer();
        };
        // login is captured by value: the local is gone by the time the page completes a sign-in.
        deps.completeLogin = [login](std::function<bool()> mounted) { return completePanelLogin(login, std::move(mounted)); };
        vm = std::make_unique<LoginViewModel>(deps);
        vm->start();
    }
    // The Turnstile test puts the same text in the simulator's "loginCaptcha" demand; the two must
    // stay equal for that sign-in to pass.
    QCoro::Task<std::optional<QString>> turnstileAnswer() { co_return QStringLiteral("tok-xyz"); }

    // Returns when the attempt is over, whether it succeeded or was refused. The caller tells the
    // two apart by errorText() and the current route.
    void signIn(const QString &email, const QString &password)
    {
        vm->setEmail(email);
        vm->setPassword(password);
        vm->login();
        // Gives the attempt time to begin. It may be over before the flag is ever seen, so a
        // missed start is accepted; the next wait is the one that decides.
        ASSERT_TRUE(testutil::waitUntil([this] { return vm->loggingIn(); }, 2000) || !vm->loggingIn());
        ASSERT_TRUE(testutil::waitUntil([this] { return !vm->loggingIn(); }, 15000));
    }

    // A really encoded picture, since the captcha test decodes what the page received and expects
    // a valid image.
    static QByteArray pngBytes()
    {
        QImage image(104, 44, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The order of these members matters: each later object points into earlier ones, and
    // destruction runs backwards, so the page goes first and the simulator last.
    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    // A reference to the client's unique_ptr and not to the service, so it follows along when
    // connect() puts in another service.
    std::unique_ptr<ConfigService> &config = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
    std::unique_ptr<RealPanelApi> seam;
    std::unique_ptr<PanelApiSignIn> adapter;
    std::unique_ptr<LoginViewModel> vm;
    // Collects over the whole test and is not cleared between dialects, so an emptiness check in a
    // loop covers the earlier rounds too.
    QStringList dialogKeys;
    bool dashboardSelected = false;
};

TEST_F(LoginAgainstPanel, PrimaryDialectSignsInToTheDashboard)
{
    makeServices("v2board");
    makePage();
    signIn(QStringLiteral("user@dravik.test"), QStringLiteral("secret123"));
    EXPECT_EQ(vm->errorText(), QString());
    EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
    EXPECT_TRUE(dashboardSelected);
    // The value comes from the fixture's user entry, so it shows that the server's answer reached
    // the store.
    EXPECT_EQ(secure.getString(QStringLiteral("auth_token")), QStringLiteral("tok-1"));
    EXPECT_EQ(secure.getString(QStringLiteral("email")), QStringLiteral("user@dravik.test"));
    EXPECT_TRUE(dialogKeys.isEmpty());
}

TEST_F(LoginAgainstPanel, RefusalsShowTheServersMessageInBothDialects)
{
    makeServices("v2board");
    makePage();
    signIn(QStringLiteral("user@dravik.test"), QStringLiteral("wrong-pass"));
    EXPECT_EQ(vm->errorText(), QStringLiteral("邮箱或密码错误"));
    EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/login"));

    // A new page is built for the second dialect, so the message below cannot be left over from
    // the first one.
    makeServices("ppanel");
    makePage();
    signIn(QStringLiteral("user@dravik.test"), QStringLiteral("wrong-pass"));
    EXPECT_EQ(vm->errorText(), QStringLiteral("Incorrect email or password"));
    EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/login"));
}

TEST_F(LoginAgainstPanel, SecondDialectTurnstileTokenIsSentAsCfToken)
{
    // Set before the page starts, because the page works out from the site config which check it
    // needs. With a site key it is Turnstile and not the picture.
    sim.fixture()["siteConfig"] = Json{{"verify", Json{{"enable_login_verify", true}, {"turnstile_site_key", "site-key"}}}};
    sim.fixture()["loginCaptcha"] = Json{{"cfToken", "tok-xyz"}};
    makeServices("ppanel");
    makePage();
    ASSERT_TRUE(testutil::waitUntil([this] { return vm->needsTurnstile(); }));
    EXPECT_FALSE(vm->needsImageCaptcha());
    signIn(QStringLiteral("user@dravik.test"), QStringLiteral("secret123"));
    // One entry means that the dialog opened once for this sign-in, with the key from the site
    // config.
    EXPECT_EQ(dialogKeys, QStringList{QStringLiteral("site-key")});
    // The last login request is read, so the assertion is about what went over the wire and not
    // about the page's own state.
    const Json body = sim.requestsTo(QStringLiteral("/v1/auth/login")).back().request.bodyJson();
    EXPECT_EQ(body["cf_token"], "tok-xyz");
    EXPECT_EQ(vm->errorText(), QString());
    EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
}

TEST_F(LoginAgainstPanel, SecondDialectImageCaptchaShowsThePictureAndSendsCodeAndId)
{
    // Verification is on as in the Turnstile test but there is no site key, which makes the page
    // ask for a picture.
    sim.fixture()["siteConfig"] = Json{{"verify", Json{{"enable_login_verify", true}}}};
    // The picture travels as a data URL with base64 content. The page has to remove the prefix and
    // decode the rest before captchaImage() holds PNG bytes.
    sim.fixture()["captcha"] = Json{{"id", "cap-9"}, {"image", "data:image/png;base64," + pngBytes().toBase64().toStdString()}};
    sim.fixture()["loginCaptcha"] = Json{{"code", "ABCD"}};
    makeServices("ppanel");
    makePage();
    // Both conditions are needed: the demand can be known before the picture has arrived.
    ASSERT_TRUE(testutil::waitUntil([this] { return vm->needsImageCaptcha() && !vm->captchaImage().isEmpty(); }));
    EXPECT_FALSE(QImage::fromData(vm->captchaImage()).isNull());
    // A wrong code first: the simulator asks for "ABCD", so this attempt has to end in the captcha
    // message although the password is right.
    vm->setCaptchaCode(QStringLiteral("WXYZ"));
    signIn(QStringLiteral("user@dravik.test"), QStringLiteral("secret123"));
    EXPECT_EQ(vm->errorText(), QStringLiteral("Captcha verification failed"));
    // One picture was fetched at the start, so a count of two shows that the refusal made the page
    // fetch another.
    ASSERT_TRUE(testutil::waitUntil([this] { return sim.countOf(QStringLiteral("/v1/auth/captcha/generate")) >= 2; }));
    // The new code is entered once the reload is over, so that it belongs to the new picture.
    ASSERT_TRUE(testutil::waitUntil([this] { return !vm->captchaLoading(); }));
    vm->setCaptchaCode(QStringLiteral("ABCD"));
    signIn(QStringLiteral("user@dravik.test"), QStringLiteral("secret123"));
    const Json body = sim.requestsTo(QStringLiteral("/v1/auth/login")).back().request.bodyJson();
    EXPECT_EQ(body["captcha"], "ABCD");
    // The fixture hands out the same id for each picture, so "cap-9" is right after the reload as
    // well.
    EXPECT_EQ(body["captcha_id"], "cap-9");
    EXPECT_EQ(vm->errorText(), QString());
    EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
}

// The reset page against the panel: the code is sent, a wrong code shows the
// server's message and keeps the page, the right one confirms and closes.
TEST_F(LoginAgainstPanel, PasswordResetInBothDialects)
{
    for (const char *type : {"v2board", "ppanel"}) {
        SCOPED_TRACE(type);
        makeServices(type);
        // The sign-in page below, with what the user had typed there.
        makePage();
        // An address other than the one being reset, so the checks at the end of the round would
        // notice if the reset page wrote into the sign-in fields.
        vm->setEmail(QStringLiteral("typed@dravik.test"));
        vm->setPassword(QStringLiteral("typed-pass"));
        QStringList snacks;
        int closed = 0;
        ResetPasswordDeps deps;
        deps.panel = seam.get();
        // The callbacks refer to locals declared before reset, which is therefore destroyed before
        // they are.
        deps.showSnackBar = [&snacks](const QString &text, qint64) { snacks << text; };
        deps.closePage = [&closed]() { ++closed; };
        ResetPasswordViewModel reset(deps);
        reset.start();
        // The code is requested after the captcha settings are known, since they decide whether a
        // check has to come first.
        ASSERT_TRUE(testutil::waitUntil([&]() { return reset.captchaSettingsLoaded(); }, 5000));
        reset.setEmail(QStringLiteral("user@dravik.test"));
        reset.sendEmailVerificationCode();
        // The countdown starts once the server has accepted the request, which makes it the sign
        // that the code was sent. The one message so far belongs to it.
        ASSERT_TRUE(testutil::waitUntil([&]() { return reset.countdown()->isActive(); }, 5000));
        EXPECT_EQ(snacks.size(), 1);
        reset.setCode(QStringLiteral("000000"));
        reset.setPassword(QStringLiteral("newsecret1"));
        reset.resetPassword();
        // Waits for the end of the attempt and for the text together, so the checks below do not
        // run in the middle of a request.
        ASSERT_TRUE(testutil::waitUntil([&]() { return !reset.submitting() && !reset.errorText().isEmpty(); }, 5000));
        EXPECT_EQ(closed, 0);
        // Still the one message from sending the code: a refusal goes to errorText() and adds no
        // snack bar.
        EXPECT_EQ(snacks.size(), 1);
        // Just the code is changed. The password typed before the refusal has to be still there
        // for this second attempt to succeed.
        reset.setCode(QStringLiteral("123456"));
        reset.resetPassword();
        ASSERT_TRUE(testutil::waitUntil([&]() { return closed == 1; }, 5000)) << reset.errorText().toStdString();
        EXPECT_EQ(snacks.last(), QStringLiteral("Password reset successfully, please login again"));
        // Back on sign-in, its fields as they were.
        EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/login"));
        EXPECT_EQ(vm->email(), QStringLiteral("typed@dravik.test"));
        EXPECT_EQ(vm->password(), QStringLiteral("typed-pass"));
        // A reset must not sign the user in, so the dashboard callback has not run in either
        // dialect.
        EXPECT_FALSE(dashboardSelected);
    }
}

// A password change against the panel: where the server checks the current
// password (the first dialect), a wrong one shows the server's text and
// changes nothing; the change ends on "/" and the sign-in page offers the new
// password, which the panel now accepts. The second dialect's server takes
// the new password alone.
TEST_F(LoginAgainstPanel, PasswordChangeEndsOnSignInWithTheNewPasswordFilledIn)
{
    struct Expect {
        const char *type;
        // Null where the server does not check the current password; the refusal part is then
        // skipped.
        const char *refusal;
    };
    for (const Expect &e : {Expect{"v2board", "旧密码有误"}, Expect{"ppanel", nullptr}}) {
        SCOPED_TRACE(e.type);
        // Set again for each dialect, because the round before changed this account's password to
        // "newsecret9".
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        AppRoutes::instance()->replace(QStringLiteral("/login"));
        makeServices(e.type);
        makePage();
        // A real sign-in comes first: it gives the session the change needs and stores
        // "secret123", which the refusal part compares with.
        signIn(QStringLiteral("user@dravik.test"), QStringLiteral("secret123"));
        ASSERT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));

        QStringList snacks;
        ChangePasswordDeps deps;
        deps.panel = seam.get();
        deps.showSnackBar = [&snacks](const QString &text, qint64) { snacks << text; };
        // Writes to the same store the sign-in page reads, which is how the new password gets to
        // the page built further down.
        deps.rememberPassword = [this](const QString &password) { return secure.setString(QStringLiteral("password"), password); };
        deps.forgetPassword = [this]() { secure.remove(QStringLiteral("password")); };
        deps.restartAtGate = []() { AppRoutes::instance()->resetTo(QStringLiteral("/")); };
        ChangePasswordViewModel change(deps);
        change.setNewPassword(QStringLiteral("newsecret9"));
        change.setConfirmPassword(QStringLiteral("newsecret9"));
        if (e.refusal) {
            change.setCurrentPassword(QStringLiteral("not-it"));
            change.submit();
            // On this page the refusal comes as a snack bar, so the wait is on snacks and not on
            // an error text.
            ASSERT_TRUE(testutil::waitUntil([&] { return !snacks.isEmpty(); }, 10000));
            EXPECT_EQ(snacks, QStringList{QString::fromUtf8(e.refusal)});
            EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
            // The new password may be stored after the server has accepted it, not before;
            // otherwise a refusal would leave a password that does not work.
            EXPECT_EQ(secure.getString(QStringLiteral("password")), QStringLiteral("secret123"));
        }

        change.setCurrentPassword(QStringLiteral("secret123"));
        change.submit();
        ASSERT_TRUE(testutil::waitUntil([] { return AppRoutes::instance()->current() == QLatin1String("/"); }, 10000));
        // The gate finds no session and opens sign-in, which fills in what is stored.
        AppRoutes::instance()->replace(QStringLiteral("/login"));
        // A fresh page, as its fields are filled from the store when it starts. The old one would
        // still show what was typed before the change.
        makePage();
        ASSERT_TRUE(testutil::waitUntil([this] { return vm->password() == QLatin1String("newsecret9"); }, 5000));
        EXPECT_EQ(vm->email(), QStringLiteral("user@dravik.test"));
        // Uses what the page filled in by itself, so success proves that the stored password and
        // the panel's password agree.
        signIn(vm->email(), vm->password());
        EXPECT_EQ(vm->errorText(), QString());
        EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
    }
}

// Registration as the panel configures it, in both dialects: the e-mail
// code, the allowed suffix, the invite code; it ends signed in on "/home"
// with nothing pushed below it.
class RegisterAgainstPanel : public LoginAgainstPanel {
protected:
    // The base part runs first, so its move to "/login" happens before the handlers are in place.
    void SetUp() override
    {
        LoginAgainstPanel::SetUp();
        AppRoutes::setPushHandler([this](const QString &route) { pushed << route; });
        AppRoutes::setClearHandler([this]() { pushed.clear(); });
    }
    // The handlers are static and capture this fixture, so they have to be removed before it is
    // destroyed, or a later test would call into a dead object.
    void TearDown() override
    {
        AppRoutes::setPushHandler({});
        AppRoutes::setClearHandler({});
        LoginAgainstPanel::TearDown();
    }
    // Pushes the route as the link on the sign-in page would, then returns a page whose
    // configuration has been read. After the call pushed holds "/register" until the stack is
    // cleared.
    std::unique_ptr<RegisterViewModel> makeRegisterPage()
    {
        AppRoutes::instance()->push(QStringLiteral("/register"));
        PanelLoginDeps login;
        login.selectDashboard = [this]() { dashboardSelected = true; };
        login.navigateHome = [](PanelLoginNavigation mode) {
            // resetTo() also runs the clear handler and so empties pushed; replace() leaves the
            // entry below in place. That difference is what the tests on the stack rely on.
            if (mode == PanelLoginNavigation::resetStack)
                AppRoutes::instance()->resetTo(QStringLiteral("/home"));
            else
                AppRoutes::instance()->replace(QStringLiteral("/home"));
        };
        RegisterDeps deps;
        deps.panel = seam.get();
        deps.writeSecure = [this](const QString &key, const QString &value) { secure.setString(key, value); };
        deps.turnstileDialog = [this](QObject *, QString siteKey) {
            dialogKeys << siteKey;
            return turnstileAnswer();
        };
        deps.completeLogin = [login](std::function<bool()> mounted, PanelLoginNavigation mode) {
            return completePanelLogin(login, std::move(mounted), mode);
        };
        deps.showSnackBar = [this](const QString &text, qint64, bool) { snacks << text; };
        auto page = std::make_unique<RegisterViewModel>(deps);
        page->start();
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(testutil::waitUntil([&page] { return !page->configLoading(); }, 5000));
        return page;
    }
    // Ends when the attempt is over, for success and refusal alike; the caller checks which one it
    // was.
    static void submitAndWait(RegisterViewModel &page)
    {
        page.submit();
        ASSERT_TRUE(testutil::waitUntil([&page] { return !page.registering(); }, 15000));
    }
    QStringList pushed;
    QStringList snacks;
};

TEST_F(RegisterAgainstPanel, SuffixEmailCodeAndInviteLandOnHomeWithNothingBelow)
{
    // The same rules are written twice, once in each dialect's form: here as numbers and an array,
    // in the site config below as booleans and one comma-separated text. Both must lead to the
    // same page state.
    sim.fixture()["commConfig"] = Json{{"is_email_verify", 1}, {"is_invite_force", 1}, {"email_whitelist_suffix", Json::array({"@dravik.test", "@mail.test"})}};
    sim.fixture()["siteConfig"] = Json{{"auth", Json{{"email", Json{{"enable_verify", true}, {"enable_domain_suffix", true},
                                                                    {"domain_suffix_list", "@dravik.test,@mail.test"}}}}},
                                       {"invite", Json{{"forced_invite", true}}}};
    sim.fixture()["registerDemands"] = Json{{"code", "123456"}, {"invite", "INV1"}};
    // Gives each round its own address, "fresh1" and then "fresh2", so the second cannot be
    // refused as already registered.
    int n = 0;
    for (const char *type : {"v2board", "ppanel"}) {
        SCOPED_TRACE(type);
        AppRoutes::instance()->replace(QStringLiteral("/login"));
        makeServices(type);
        auto page = makeRegisterPage();
        // Exactly one entry also shows that the round before left nothing on the stack.
        ASSERT_EQ(pushed, QStringList{QStringLiteral("/register")});
        EXPECT_EQ(page->errorText(), QString());
        EXPECT_TRUE(page->emailVerificationRequired());
        EXPECT_TRUE(page->inviteCodeRequired());
        ASSERT_EQ(page->allowedSuffixes(), (QStringList{QStringLiteral("@dravik.test"), QStringLiteral("@mail.test")}));
        const QString name = QStringLiteral("fresh%1").arg(++n);
        page->setEmail(name);
        page->setSelectedSuffix(QStringLiteral("@mail.test"));
        page->setPassword(QStringLiteral("password1"));
        page->sendEmailVerificationCode();
        ASSERT_TRUE(testutil::waitUntil([&page] { return page->countdown()->isActive(); }, 5000)) << page->errorText().toStdString();
        page->setEmailCode(QStringLiteral("123456"));
        page->setInviteCode(QStringLiteral("INV1"));
        submitAndWait(*page);
        EXPECT_EQ(page->errorText(), QString());
        EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
        // Landing on "/home" is not enough: the stack must have been reset too, or going back
        // would lead to the registration page again.
        EXPECT_TRUE(pushed.isEmpty());
        EXPECT_EQ(secure.getString(QStringLiteral("email")), name + QStringLiteral("@mail.test"));
        EXPECT_EQ(secure.getString(QStringLiteral("password")), QStringLiteral("password1"));
        EXPECT_TRUE(dialogKeys.isEmpty());
    }
}

// The server's refusal in the banner: no countdown, no success message, no navigation.
TEST_F(RegisterAgainstPanel, RefusalsShowTheServersMessageInBothDialects)
{
    // No suffix list this time, so the address is sent as typed and an incomplete one reaches the
    // server.
    sim.fixture()["commConfig"] = Json{{"is_email_verify", 1}};
    sim.fixture()["siteConfig"] = Json{{"auth", Json{{"email", Json{{"enable_verify", true}}}}}};
    sim.fixture()["registerDemands"] = Json{{"code", "123456"}};
    struct Expect {
        const char *type;
        const char *sendRefusal;
        const char *codeRefusal;
        const char *taken;
    };
    for (const Expect &e : {Expect{"v2board", "邮箱格式不正确", "邮箱验证码有误", "邮箱已在系统中存在"},
                            Expect{"ppanel", "Invalid email", "Verification code error", "User already exists"}}) {
        SCOPED_TRACE(e.type);
        AppRoutes::instance()->replace(QStringLiteral("/login"));
        makeServices(e.type);
        auto page = makeRegisterPage();
        // Without a domain this is no valid address, so the request for the code is what gets
        // refused.
        page->setEmail(QStringLiteral("nobody"));
        page->sendEmailVerificationCode();
        ASSERT_TRUE(testutil::waitUntil([&page] { return !page->errorText().isEmpty(); }, 5000));
        EXPECT_EQ(page->errorText(), QString::fromUtf8(e.sendRefusal));
        EXPECT_FALSE(page->countdown()->isActive());
        EXPECT_FALSE(page->sendingCode());
        EXPECT_TRUE(snacks.isEmpty());

        page->setEmail(QStringLiteral("other@dravik.test"));
        page->setPassword(QStringLiteral("password1"));
        // The simulator asks for "123456", so a new address with this code fails on the code
        // alone.
        page->setEmailCode(QStringLiteral("000000"));
        submitAndWait(*page);
        EXPECT_EQ(page->errorText(), QString::fromUtf8(e.codeRefusal));

        // Now the code is right but the address belongs to the fixture's user, so the attempt gets
        // past the code check and is refused as taken.
        page->setEmail(QStringLiteral("user@dravik.test"));
        page->setEmailCode(QStringLiteral("123456"));
        submitAndWait(*page);
        EXPECT_EQ(page->errorText(), QString::fromUtf8(e.taken));
        EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/login"));
        EXPECT_EQ(pushed, QStringList{QStringLiteral("/register")});
        EXPECT_TRUE(snacks.isEmpty());
        // A refused registration does not reset the stack, so the list is emptied by hand before
        // the next dialect pushes its own entry.
        pushed.clear();
    }
}

// Registration verification on, no captcha type, a Turnstile key: the check
// is inline, and its token goes out as "cf_token".
TEST_F(RegisterAgainstPanel, SecondDialectInlineTurnstileTokenIsSentAsCfToken)
{
    sim.fixture()["siteConfig"] = Json{{"verify", Json{{"enable_register_verify", true}, {"turnstile_site_key", "site-key"}}}};
    // Differs from the "tok-xyz" the dialog callback would give, so a token from the wrong source
    // would be refused.
    sim.fixture()["registerDemands"] = Json{{"cfToken", "sim-turnstile-token"}};
    makeServices("ppanel");
    auto page = makeRegisterPage();
    ASSERT_TRUE(page->turnstileEnabled());
    EXPECT_EQ(page->siteKey(), QStringLiteral("site-key"));
    EXPECT_FALSE(page->needsImageCaptcha());
    page->setEmail(QStringLiteral("turn@dravik.test"));
    page->setPassword(QStringLiteral("password1"));
    // Hands the token over as the inline check on the page would; submit() then has no reason to
    // open a dialog.
    page->setHumanToken(QStringLiteral("sim-turnstile-token"));
    submitAndWait(*page);
    EXPECT_TRUE(dialogKeys.isEmpty());
    const Json body = sim.requestsTo(QStringLiteral("/v1/auth/register")).back().request.bodyJson();
    EXPECT_EQ(body["cf_token"], "sim-turnstile-token");
    EXPECT_EQ(page->errorText(), QString());
    EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
}

} // namespace
