// The three chat pages in a real web view against panel-sim's stand-ins of
// the chat services: the native handlers answer the page, the conversation
// survives closing and reopening (a new off-the-record profile each time),
// the file inputs take the picked file and refuse one over 20 MiB, a frame
// of another site cannot reach the bridge, and a failing address retries on
// the clock before it settles on the last error panel.
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/panel/recording_seams.h"
#include "pages/chat/chat_controller.h"
#include "pages/chat/chat_services.h"
#include "pages/chat/customer_service.h"
#include "pages/chat/utils/chat_scripts.h"
#include "pages/chat/utils/chat_utils.h"
#include "pagekit/webgate/web_gate.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Whether a Qt WebEngine library was mapped once the application was made.
bool webEngineMappedAtStart();

namespace {

// The upper limit of a wait for a page, in real milliseconds. Waits end as soon as their condition
// holds, so the full time is spent only on a failure.
constexpr int kLoadMs = 60000;

// Answers at once with whatever next holds and shows no dialog. The answer is not used up, so
// repeated clicks get the same file until the test changes it.
class ScriptedPicker final : public FilePicker {
public:
    std::optional<QString> pickFile(const QStringList &) override
    {
        ++calls;
        return next;
    }
    std::optional<QString> next;
    int calls = 0;
};

// Each test gets a simulated server and a set of services whose effects land in the members below.
// The secure store belongs to the fixture and not to a page, which lets a test close a chat, open
// it again and see what was carried over.
class ChatWebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // The test fills in this object later. The service below hands out the same object, so a
        // value set before a controller is made is seen without installing the services again.
        config = std::make_shared<RemoteConfig>();
        ChatServices services;
        // An unknown key gives nullopt rather than an empty string, so that "nothing saved" stays
        // distinct from "saved as empty".
        services.readSecure = [this](const QString &key) -> std::optional<QString> {
            if (!secure.contains(key))
                return std::nullopt;
            return secure.value(key);
        };
        services.writeSecure = [this](const QString &key, const QString &value) {
            secure.insert(key, value);
            return true;
        };
        services.heldConfig = [this]() -> std::shared_ptr<const RemoteConfig> { return config; };
        services.showSnack = [this](const QString &text) { snacks.append(text); };
        services.openExternally = [this](const QUrl &url) {
            openedOutside.append(url);
            return true;
        };
        services.appVersion = []() { return QStringLiteral("9.9.9"); };
        services.currencySymbol = []() { return QStringLiteral("¥"); };
        // The picker is shared, not copied, so a test can still change next after the services are
        // installed.
        services.filePicker = picker;
        // Both Crisp addresses lead to the simulated server, which keeps the tests away from the
        // real service.
        services.crispChatBase = sim.httpBase() + QStringLiteral("/chat/crisp");
        services.crispClientBase = sim.httpBase() + QStringLiteral("/chat/crisp-client");
        ChatServices::setCurrent(services);
    }
    // The order matters: the services hold lambdas that use this fixture. The view goes first,
    // then the objects waiting for deletion, and only then are the services replaced, so that
    // nothing still alive is left to call into a destroyed fixture.
    void TearDown() override
    {
        view.reset();
        // Deletions asked for with deleteLater normally wait for the event loop; this carries them
        // out now, for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChatServices::setCurrent(ChatServices());
    }

    void open(ChatController *controller, const QString &page)
    {
        // As the app's launcher does: the engine through the gate first.
        ASSERT_NE(webgate::host(), nullptr);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties count only if set before the source is loaded. The page then has its
        // controller while its first bindings are evaluated.
        view->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Chat/") + page + QStringLiteral(".qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready) << page.toStdString();
        view->resize(450, 700);
        view->show();
        // Started last, when the page and its web view already exist to follow the controller's
        // address and state.
        controller->start();
    }
    // Closing the page: the controller saves what it can and goes with the view.
    void close(ChatController *controller)
    {
        // The controller is disposed of while the view still exists, and the deletions are flushed
        // afterwards. When this returns, a QPointer to the controller can be tested for null.
        controller->dispose();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The value of body run as an asynchronous function in the chat page.
    QVariant eval(ChatController *controller, const QString &body)
    {
        bool done = false;
        QVariant out;
        controller->evaluateAsync(body, [&done, &out](bool ok, const QVariant &value) {
            done = true;
            out = ok ? value : QVariant(QStringLiteral("ERROR: ") + value.toString());
        });
        EXPECT_TRUE(QTest::qWaitFor([&done]() { return done; }, 20000)) << body.toStdString();
        return out;
    }
    static bool loaded(ChatController *watched)
    {
        // The controller might be destroyed while the event loop runs. The guarded pointer then
        // turns null and the wait ends as a failure instead of reading a dead object.
        const QPointer<ChatController> controller(watched);
        return QTest::qWaitFor([&controller]() { return controller && controller->loadState() == ChatController::Loaded; }, kLoadMs);
    }
    // Waits until body gives a value whose text satisfies test.
    bool waitForPage(ChatController *controller, const QString &body, const std::function<bool(const QString &)> &test)
    {
        // The body is evaluated anew on each poll, so it should only read from the page; a body
        // with side effects would repeat them.
        return QTest::qWaitFor([&]() { return test(eval(controller, body).toString()); }, 20000);
    }

    panelsim::PanelSim sim;
    std::shared_ptr<RemoteConfig> config;
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    // Stands in for the secure preferences and is read directly by the tests, under keys built
    // with the same functions as the app's.
    QHash<QString, QString> secure;
    QStringList snacks;
    QList<QUrl> openedOutside;
    std::unique_ptr<QQuickView> view;
};

// The balance of 150 is what appears as ¥1.50 in the attributes sent to the widget.
UserInfo userNamed(const QString &email)
{
    UserInfo user;
    user.email = email;
    user.balance = 150;
    return user;
}

// One GiB used of ten, on the named plan Pro that the tests look for in the page.
SubscribeInfo demoSubscription()
{
    SubscribeInfo sub;
    sub.plan.id = 3;
    sub.plan.name = QStringLiteral("Pro");
    sub.transferEnable = 10LL * 1073741824;
    sub.u = 1073741824;
    return sub;
}

} // namespace

// The engine is not there until the gate loads it, with the chats' scheme
// registered before any profile; a Crisp chat (whose profile serves that
// scheme) then opens and loads.
TEST_F(ChatWebViewTest, TheEngineLoadsThroughTheGateWithTheChatsScheme)
{
    // The answer was recorded at the start of the program, so it does not depend on which tests
    // have already loaded the engine.
    EXPECT_FALSE(webEngineMappedAtStart());
    WebEngineHost *host = webgate::host();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(webgate::loaded());
    EXPECT_TRUE(webgate::engineMapped());
    EXPECT_EQ(host->registeredSchemes(), QStringList{QStringLiteral("crisp")});

    config->crisp = QStringLiteral("site-7");
    // Tests do not delete the controllers they create: close() does so through dispose() and the
    // flushed deletions, and the QPointer then turns null.
    QPointer<CrispChatController> crisp = new CrispChatController(userNamed(QStringLiteral("a@b.c")), demoSubscription());
    open(crisp, QStringLiteral("CrispChatPage"));
    ASSERT_TRUE(loaded(crisp)) << crisp->errorText().toStdString() << crisp->pageError().toStdString();
    close(crisp);
}

TEST_F(ChatWebViewTest, CrispHandlersAnswerAndTheConversationSurvivesReopening)
{
    // The spaces around the id are deliberate: the controller must trim them, or neither websiteId
    // nor the storage key below would match.
    config->crisp = QStringLiteral(" site-42 ");
    // The apostrophe would end a single-quoted string in the page's script, so this address also
    // tests the escaping in a real web engine.
    const UserInfo user = userNamed(QStringLiteral("o'neil@example.com"));
    QPointer<CrispChatController> crisp = new CrispChatController(user, demoSubscription());
    // Attached before the page opens, so that a message arriving during loading is counted too.
    QSignalSpy agent(crisp.data(), &CrispChatController::agentMessage);
    open(crisp, QStringLiteral("CrispChatPage"));
    ASSERT_TRUE(loaded(crisp)) << crisp->errorText().toStdString() << crisp->pageError().toStdString();
    EXPECT_EQ(crisp->websiteId(), QStringLiteral("site-42"));

    const QString commands = eval(crisp, QStringLiteral("return JSON.stringify(window.__crispCommands.filter(function (c) { return c[0] === 'set'; }));")).toString();
    EXPECT_TRUE(commands.contains(QStringLiteral("[\"set\",\"user:email\",[\"o'neil@example.com\"]]"))) << commands.toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("[\"plan_name\",\"Pro\"]"))) << commands.toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("[\"app_version\",\"9.9.9\"]"))) << commands.toStdString();

    // callHandler answers later, through a promise. The body runs as an asynchronous function, so
    // eval receives the settled value, a JSON text that is parsed here.
    const QJsonObject info = QJsonDocument::fromJson(eval(crisp, QStringLiteral("return window.dravikChat.callHandler('UploadInfo');")).toString().toUtf8()).object();
    EXPECT_EQ(info.value(QStringLiteral("webid")).toString(), QStringLiteral("site-42"));
    EXPECT_EQ(info.value(QStringLiteral("email")).toString(), user.email);
    EXPECT_EQ(info.value(QStringLiteral("session_data")).toObject().value(QStringLiteral("platform")).toString(), QStringLiteral("macOS"));

    eval(crisp, QStringLiteral("window.__crispAgentSays('How can we help?'); return true;"));
    ASSERT_TRUE(QTest::qWaitFor([&agent]() { return agent.count() == 1; }, 20000));
    EXPECT_EQ(agent.first().first().toString(), QStringLiteral("How can we help?"));

    // The conversation's storage reaches the secure preferences under the chat's key.
    const QString key = chat::crispChatStateKey(QStringLiteral("site-42"), user.email);
    // Saving runs behind the page's own changes, so the test waits until the saved text names the
    // page's storage key. Until then the lookup gives an empty string, which contains nothing.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return secure.value(key).contains(QStringLiteral("crisp-client/session/site-42")); }, 20000));
    const QString session = eval(crisp, QStringLiteral("return localStorage.getItem('crisp-client/session/site-42');")).toString();
    // Without this check a missing entry would be compared with another missing entry after
    // reopening, and the test would pass without a conversation.
    ASSERT_TRUE(session.startsWith(QStringLiteral("session_"))) << session.toStdString();
    close(crisp);
    EXPECT_TRUE(crisp.isNull());

    // The same site and the same e-mail lead to the same key. The new profile starts with empty
    // storage, so the old session id can only have come from the secure store.
    QPointer<CrispChatController> again = new CrispChatController(user, demoSubscription());
    open(again, QStringLiteral("CrispChatPage"));
    ASSERT_TRUE(loaded(again));
    EXPECT_EQ(eval(again, QStringLiteral("return localStorage.getItem('crisp-client/session/site-42');")).toString(), session);
    close(again);
}

// A link the chat opens in a new window goes to the system browser when the
// link rules allow it; another scheme goes nowhere.
TEST_F(ChatWebViewTest, NewWindowLinksOpenInTheSystemBrowserUnderTheLinkRules)
{
    RecordingSeams seams;
    config->crisp = QStringLiteral("site-7");
    QPointer<CrispChatController> crisp = new CrispChatController(userNamed(QStringLiteral("a@example.com")), demoSubscription());
    open(crisp, QStringLiteral("CrispChatPage"));
    ASSERT_TRUE(loaded(crisp)) << crisp->errorText().toStdString();
    // Reuses one link element and stretches it over the whole page above everything else, so that
    // the click at a fixed point hits it whatever the chat's layout. A real mouse event is sent to
    // the window, which the engine treats as an act of the user.
    const auto clickLink = [&](const QString &href) {
        eval(crisp, QStringLiteral("var a = document.getElementById('new-window-link') || document.createElement('a');"
                                   "a.id = 'new-window-link'; a.target = '_blank'; a.textContent = 'help'; a.href = '%1';"
                                   "a.style = 'position: fixed; left: 0; top: 0; width: 100%; height: 100%; z-index: 2147483647; display: block; background: #fff';"
                                   "document.body.appendChild(a); return true;")
                        .arg(href));
        // Gives the page time to lay out and paint the link before the mouse event arrives.
        QTest::qWait(300);
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));
    };
    clickLink(QStringLiteral("https://help.example/article?id=1"));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !openedOutside.isEmpty(); }, 10000));
    EXPECT_EQ(openedOutside, QList<QUrl>{QUrl(QStringLiteral("https://help.example/article?id=1"))});
    clickLink(QStringLiteral("ftp://files.example/a"));
    // There is no event to wait for when nothing should happen, so a fixed second passes before
    // the count is read again.
    QTest::qWait(1000);
    EXPECT_EQ(openedOutside.size(), 1);
    close(crisp);
}

TEST_F(ChatWebViewTest, ChatwootTokenSurvivesReopeningAndAForeignFrameIsIgnored)
{
    // A second simulator listens on a port of its own. That alone makes it another origin to the
    // browser, even on the same host.
    panelsim::PanelSim foreign;
    ASSERT_TRUE(foreign.start());
    // Tells the first simulator which frame to embed, so it has to be set before the page is
    // requested.
    sim.fixture()["chatFrame"] = (foreign.httpBase() + QStringLiteral("/chat/foreign")).toStdString();
    const QString base = sim.httpBase() + QStringLiteral("/chat/chatwoot");
    const UserInfo user = userNamed(QStringLiteral("a@b.example"));
    QPointer<ChatwootChatController> chatwoot = new ChatwootChatController(base, QStringLiteral("web-token"), user, demoSubscription());
    open(chatwoot, QStringLiteral("ChatwootChatPage"));
    ASSERT_TRUE(loaded(chatwoot)) << chatwoot->errorText().toStdString();

    // What the user script told the widget (the framed page's own message aside).
    ASSERT_TRUE(waitForPage(chatwoot, QStringLiteral("return window.__received.filter(function (m) { return m.event !== 'loaded'; })"
                                                     ".map(function (m) { return m.event; }).join(',');"),
                            [](const QString &events) { return events == QLatin1String("set-user,set-locale,set-custom-attributes"); }))
        << eval(chatwoot, QStringLiteral("return JSON.stringify([window._chatwootBridgeInstalled, window.__received, location.href]);")).toString().toStdString();
    // Read again as full JSON, because the wait above compared only the names of the events and
    // not the values they carried.
    const QString received = eval(chatwoot, QStringLiteral("return JSON.stringify(window.__received);")).toString();
    EXPECT_TRUE(received.contains(QStringLiteral("{\"platform\":\"macOS\",\"balance\":\"¥1.50\",\"plan_name\":\"Pro\""))) << received.toStdString();

    const QString key = chat::chatwootConversationKey(base, QStringLiteral("web-token"), user.email);
    // The page makes this token itself, so the test reads it first and then waits for the store to
    // hold the same one.
    const QString pageToken = eval(chatwoot, QStringLiteral("return localStorage.getItem('cw_conversation');")).toString();
    ASSERT_TRUE(pageToken.startsWith(QStringLiteral("cwconv_")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return secure.value(key) == pageToken; }, 20000));

    // The framed page of another site reaches neither the channel nor the bridge,
    // and its "loaded" message with a token of its own counts for nothing.
    QString report;
    // The frame reports in its own time, so a marker stands in until it has. The predicate also
    // copies the text out for the checks below.
    ASSERT_TRUE(waitForPage(chatwoot, QStringLiteral("return window.__foreignReport === undefined ? '<none>' : window.__foreignReport;"),
                            [&report](const QString &text) {
                                report = text;
                                return text != QLatin1String("<none>");
                            }));
    // Shows that the frame really ran its attempts. Without it the two checks for absence would
    // also pass on an empty report.
    EXPECT_TRUE(report.contains(QStringLiteral("message"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("transport"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("bridge-visible"))) << report.toStdString();
    // A native call that names another origin is ignored.
    auto *bridge = view->rootObject()->findChild<ChatBridge *>();
    ASSERT_NE(bridge, nullptr);
    // Calls the bridge directly, past the page, so that only the check of the origin is tested.
    // The token has 14 characters, within the 8 to 512 that harvestToken accepts, so its length is
    // no reason to refuse it.
    bridge->call(900, QStringLiteral("persistConversationToken"), {QStringLiteral("forged-token-1")}, chat::originOf(QUrl(foreign.httpBase())));
    EXPECT_EQ(secure.value(key), pageToken);
    EXPECT_EQ(chatwoot->conversationToken(), pageToken);

    // A link of another host carrying a conversation of its own goes to the
    // system browser: the view stays on the chat and the conversation stays.
    const QUrl foreignLink(foreign.httpBase() + QStringLiteral("/chat/foreign?cw_conversation=cwconv_chosen_elsewhere"));
    const QUrl otherProgram(QStringLiteral("x-other-app://run?cw_conversation=cwconv_chosen_elsewhere"));
    // Remembered before the attempts to navigate, so that staying on the chat can be compared
    // exactly.
    const QUrl ownAddress = view->rootObject()->findChild<QObject *>(QStringLiteral("chatWebView"))->property("url").toUrl();
    // jsonLiteral turns the address into a quoted script literal, so no character of it can end
    // the assignment early.
    eval(chatwoot, QStringLiteral("location.href = %1; return 1;").arg(chat::scripts::jsonLiteral(foreignLink.toString())));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return openedOutside.contains(foreignLink); }, 20000));
    eval(chatwoot, QStringLiteral("location.href = %1; return 1;").arg(chat::scripts::jsonLiteral(otherProgram.toString())));
    QTest::qWait(500);
    // Comparing the whole list shows both results at once: the web link was handed over a single
    // time, and the address with the foreign scheme not at all.
    EXPECT_EQ(openedOutside, QList<QUrl>{foreignLink});
    EXPECT_EQ(view->rootObject()->findChild<QObject *>(QStringLiteral("chatWebView"))->property("url").toUrl(), ownAddress);
    // An address of another origin says nothing about the conversation even when the view shows it.
    chatwoot->viewUrlChanged(foreignLink);
    EXPECT_EQ(secure.value(key), pageToken);
    EXPECT_EQ(chatwoot->conversationToken(), pageToken);
    close(chatwoot);

    QPointer<ChatwootChatController> again = new ChatwootChatController(base, QStringLiteral("web-token"), user, demoSubscription());
    open(again, QStringLiteral("ChatwootChatPage"));
    // The saved token is already part of the address at the start, so the widget can take up the
    // conversation on its first request and not after a reload.
    EXPECT_TRUE(again->address().toString().contains(QStringLiteral("cw_conversation=") + pageToken));
    ASSERT_TRUE(loaded(again));
    EXPECT_EQ(eval(again, QStringLiteral("return localStorage.getItem('cw_conversation');")).toString(), pageToken);
    close(again);
}

TEST_F(ChatWebViewTest, SalesmartlyFileInputTakesThePickedFileRefusesLargeOnesAndKeepsItsStorage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("receipt.PNG"));
    {
        // The braces close the file before the picker offers it, so its bytes are written out by
        // then.
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Eight signature bytes and 92 filler bytes make the size of 100 expected below. The
        // upper-case extension checks that image/png is found whatever the case.
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(92, 'x'));
    }
    const QString large = dir.filePath(QStringLiteral("video.pdf"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. Resizing sets the
        // length without writing 20 MiB of data.
        ASSERT_TRUE(file.resize(kChatFileLimitBytes + 1));
    }
    const QString address = sim.httpBase() + QStringLiteral("/chat/salesmartly/");
    const UserInfo user = userNamed(QStringLiteral("sales@example.com"));
    QPointer<SalesmartlyChatController> sales = new SalesmartlyChatController(address, user);
    open(sales, QStringLiteral("SalesmartlyChatPage"));
    ASSERT_TRUE(loaded(sales)) << sales->errorText().toStdString();
    // The script that takes over the file inputs may be installed after the page counts as loaded.
    // A click before that would not reach the scripted picker, so the flag is awaited first.
    ASSERT_TRUE(waitForPage(sales, QStringLiteral("return !!window.__dravikFileInterceptorSet;"),
                            [](const QString &set) { return set == QLatin1String("true"); }));

    picker->next = small;
    // Clicks the label, which passes the click on to its input, whereas the second attempt clicks
    // the input itself. Both ways have to lead to the native picker.
    eval(sales, QStringLiteral("document.querySelector('label[for=file]').click(); return true;"));
    QString files;
    ASSERT_TRUE(waitForPage(sales, QStringLiteral("return JSON.stringify(window.__files);"), [&files](const QString &text) {
        files = text;
        return text != QLatin1String("[]");
    }));
    EXPECT_EQ(files, QStringLiteral(R"([{"name":"receipt.PNG","size":100,"type":"image/png"}])"));
    // A click on a label causes a second click on the input; the two together must still open the
    // picker only once.
    EXPECT_EQ(picker->calls, 1);

    // Over the limit: a snack bar, and the input keeps what it had.
    picker->next = large;
    // The click is repeated on each poll until the snack bar appears.
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        eval(sales, QStringLiteral("document.getElementById('file').click(); return true;"));
        return !snacks.isEmpty();
    }, 20000));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("The file is larger than 20 MB")});
    // The refused file neither joined the first one nor cleared it.
    EXPECT_EQ(eval(sales, QStringLiteral("return window.__files.length;")).toInt(), 1);

    const QString key = chat::buildCustomerServiceCacheKey(address, user.email);
    const QString visitor = eval(sales, QStringLiteral("return localStorage.getItem('sales_visitor');")).toString();
    // The saved snapshot is JSON, so the visitor id is looked for inside the text rather than
    // compared with the whole of it.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return secure.value(key).contains(visitor); }, 20000));
    close(sales);

    // Opened with the same address and e-mail, the two parts of the cache key; with another value
    // for either it would start as a new visitor.
    QPointer<SalesmartlyChatController> again = new SalesmartlyChatController(address, user);
    open(again, QStringLiteral("SalesmartlyChatPage"));
    ASSERT_TRUE(loaded(again));
    EXPECT_EQ(eval(again, QStringLiteral("return localStorage.getItem('sales_visitor');")).toString(), visitor);
    close(again);
}

TEST_F(ChatWebViewTest, FailingAddressRetriesAtTwoFourSixSecondsThenStaysOnTheLastPanel)
{
    // Only the retry delays follow this clock. Loading the page and qWaitFor use real time, so the
    // test waits for each failure and then moves the clock by hand.
    FakeClock clock;
    quint16 closedPort = 0;
    {
        // The system picks a free port, and the server closes at the end of the block. Connections
        // to that port are then refused at once, with no time-out to sit through.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        closedPort = server.serverPort();
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1/chat/salesmartly/").arg(closedPort);
    QPointer<SalesmartlyChatController> sales = new SalesmartlyChatController(address, std::nullopt);
    open(sales, QStringLiteral("SalesmartlyChatPage"));
    for (int retry = 1; retry <= 3; ++retry) {
        // The state alone is not enough, since the previous attempt ended in Error too. The retry
        // count and the view generation tie the wait to this failure: the first is seen with count
        // 1 and generation 0, the third with count 3 and generation 2.
        ASSERT_TRUE(QTest::qWaitFor([&]() {
            return sales->loadState() == ChatController::Error && sales->retryCount() == retry && sales->viewGeneration() == retry - 1;
        }, kLoadMs)) << "failure " << retry;
        // The count already includes the retry now scheduled, so the button is gone at the third
        // failure although that last retry has yet to run.
        EXPECT_EQ(sales->canRetry(), retry < 3);
        EXPECT_TRUE(sales->errorText().startsWith(QStringLiteral("加载错误 (ConnectionErrorDomain): "))) << sales->errorText().toStdString();
        // Stops one millisecond short of the delay and then adds it. For the first retry nothing
        // has changed at 1,999 ms, and at 2,000 ms the view is made anew, which raises the
        // generation to 1.
        clock.advance(chat::RetryPolicy::delayMs(retry) - 1);
        EXPECT_EQ(sales->loadState(), ChatController::Error);
        clock.advance(1);
        EXPECT_EQ(sales->viewGeneration(), retry);
    }
    // This is the fourth load, the first attempt and three retries. It fails like the others, but
    // the count stays at 3.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return sales->loadState() == ChatController::Error; }, kLoadMs));
    EXPECT_EQ(sales->retryCount(), 3);
    EXPECT_FALSE(sales->canRetry());
    // A minute is ten times the longest delay, so a retry still scheduled would have raised the
    // generation.
    clock.advance(60000);
    EXPECT_EQ(sales->loadState(), ChatController::Error);
    EXPECT_EQ(sales->viewGeneration(), 3);
    close(sales);
}

// The launcher has to decide from the configuration already held. Even when there is none it shows
// the general message and does not fetch one, which the counter proves over all cases.
TEST_F(ChatWebViewTest, LauncherWithoutAChatShowsWhyAndFetchesNothing)
{
    int fetches = 0;
    // Starts from the fixture's services, so that snack bars still land in snacks; only the two
    // configuration functions are replaced.
    ChatServices services = ChatServices::current();
    services.fetchConfig = [&fetches]() -> QCoro::Task<RemoteConfig> {
        ++fetches;
        co_return RemoteConfig();
    };
    // No configuration, an empty one and a value of spaces share the general message, since
    // nothing is set up. The last two values name a chat but give no usable address, so each gets
    // the message of its own chat.
    const struct {
        std::shared_ptr<RemoteConfig> held;
        QString snack;
    } cases[] = {
        {nullptr, QStringLiteral("Contact customer service for help and support")},
        {std::make_shared<RemoteConfig>(), QStringLiteral("Contact customer service for help and support")},
        {std::make_shared<RemoteConfig>(RemoteConfig{.crisp = QStringLiteral("  ")}), QStringLiteral("Contact customer service for help and support")},
        {std::make_shared<RemoteConfig>(RemoteConfig{.crisp = QStringLiteral("chatwoot://host-only")}), QStringLiteral("Chatwoot configuration format error")},
        {std::make_shared<RemoteConfig>(RemoteConfig{.crisp = QStringLiteral("salesmartly://")}), QStringLiteral("Salesmartly configuration format error")},
    };
    for (const auto &c : cases) {
        snacks.clear();
        // The lambda keeps its own shared pointer, so the configuration lives as long as the
        // installed services, whatever becomes of the table row.
        services.heldConfig = [held = c.held]() -> std::shared_ptr<const RemoteConfig> { return held; };
        ChatServices::setCurrent(services);
        openCustomerService(nullptr);
        // Comparing the whole list also catches a second snack bar for the same attempt.
        EXPECT_EQ(snacks, QStringList{c.snack});
    }
    EXPECT_EQ(fetches, 0);
}
