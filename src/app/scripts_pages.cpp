/*
 * Connects the scripts page, the landing proxy page and the code editor to the application's
 * stored scripts and profiles, its setup action and its HTTP client. The pages reach these through
 * default seams replaced here, and two named openers show the pages in a side panel. Installation
 * has to come before a page that relies on these defaults is created.
 */
#include "app/scripts_pages.h"

#include "app/app_context.h"
#include "common/panel/request.h"
#include "providers/actions/actions.h"
#include "providers/database_cells.h"
#include "providers/state_container.h"
#include "pages/config/landing_proxy_page.h"
#include "pages/config/scripts_page.h"
#include "pages/editor/editor_model.h"
#include "pagekit/panelkit/page_openers.h"
#include "foundation/async.h"
#include "widgets/dialogs.h"

namespace {

template <typename CellPtr>
std::function<std::shared_ptr<void>(std::function<void()>)> scriptsWatchOf(CellPtr cell)
{
    // The subscription is handed out as shared_ptr<void>, so the caller needs no cell type;
    // dropping the last copy destroys it.
    return [cell](std::function<void()> changed) -> std::shared_ptr<void> {
        return std::make_shared<cells::Subscription>(cell->listen([changed]() { changed(); }));
    };
}

// At most 400 wide; only the chain proxy's barrier is blurred.
void openScriptsBeside(const QString &page, QObject *context, bool blur)
{
    // The coroutine takes its arguments by value and captures nothing, because the opening
    // function returns while the panel may still be showing.
    auto showing = [](QString url, QObject *ctx, bool withBlur) -> QCoro::Task<> {
        QmlView view{QUrl(url)};
        ExtendProps props(400, withBlur);
        co_await showExtend(ctx, std::move(view), props);
    };
    fireAndForget(showing(page, context, blur), QStringLiteral("open ") + page);
}

} // namespace

void installScriptsPages(AppContext &context)
{
    DatabaseCells &database = context.databaseCells();
    std::shared_ptr<Scripts> scripts = database.scripts;
    std::shared_ptr<Profiles> profiles = database.profiles;
    auto currentProfile = context.container().settings.currentProfileId;
    // A raw pointer kept by the closures below, so the context's actions must outlive their use.
    SetupAction *setup = &context.actions().setup;

    // Starting from the defaults keeps the seams not assigned here.
    ScriptsSeams seams = ScriptsSeams::defaults();
    seams.scripts = [scripts]() { return scripts->list(); };
    seams.watchScripts = scriptsWatchOf(scripts);
    seams.putScript = [scripts](Script script) { scripts->put(std::move(script)); };
    seams.delScript = [scripts](qint64 id) { scripts->del(id); };
    seams.profiles = [profiles]() { return profiles->list(); };
    seams.watchProfiles = scriptsWatchOf(profiles);
    seams.putProfile = [profiles](Profile profile) { profiles->put(std::move(profile)); };
    seams.currentProfileId = [currentProfile]() { return currentProfile->value(); };
    seams.applyProfileDebounce = [setup]() { setup->applyProfileDebounce(true); };
    ScriptsSeams::setDefault(std::move(seams));

    LandingSeams landing = LandingSeams::defaults();
    landing.applyProfile = [setup]() -> QCoro::Task<> {
        // Kept in the coroutine frame, so it stays valid across the await.
        SetupAction::Preload none;
        co_await setup->applyProfile(true, none, true);
    };
    LandingSeams::setDefault(std::move(landing));

    // Imports from an address go through the client that uses the core while
    // the proxy runs.
    CodeEditorModel::setFetch([](QString url) -> QCoro::Task<QString> {
        const HttpResponse response = co_await Request::instance().getTextResponseForUrl(url);
        // A string body is returned as it stands, a null one falls back to the raw bytes read as
        // UTF-8, and other JSON is written back as text, so an object arrives as {"a":1}.
        if (response.data.is_string())
            co_return QString::fromStdString(response.data.get<std::string>());
        if (response.data.is_null())
            co_return QString::fromUtf8(response.bytes);
        co_return QString::fromStdString(response.data.dump());
    });

    PageOpeners::registerOpener(QStringLiteral("override_scripts"), [](QObject *ctx) {
        openScriptsBeside(QStringLiteral("qrc:/qt/qml/Dravik/Config/ScriptsView.qml"), ctx, false);
    });
    PageOpeners::registerOpener(QStringLiteral("landing_proxy"), [](QObject *ctx) {
        openScriptsBeside(QStringLiteral("qrc:/qt/qml/Dravik/Config/LandingProxyView.qml"), ctx, true);
    });
}
