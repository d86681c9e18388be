/*
 * Runs the user's update check and turns the finished gesture into developer mode, reaching the
 * application only through the callbacks in AboutSeams. A page made from QML copies the
 * process-wide default seams when it is constructed, so setDefaultSeams() has to run before that.
 * The check is a static coroutine working on a guarded pointer and its own copy of the seams, so
 * it can outlive the model.
 */
#include "pages/about/about_page.h"
#include "l10n/follow_language.h"

#include "common/global_state.h"
#include "foundation/async.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"

namespace {
AboutSeams &defaultAboutSeams()
{
    static AboutSeams seams;
    return seams;
}
} // namespace

AboutPageModel::AboutPageModel(QObject *parent) : AboutPageModel(defaultAboutSeams(), parent) {}

AboutPageModel::AboutPageModel(AboutSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams))
{
    followLanguage(this);
    connect(&m_detector, &DeveloperModeDetector::enabled, this, &AboutPageModel::onGestureDone);
}

AboutPageModel::~AboutPageModel() { m_detector.resetAll(); }

void AboutPageModel::setDefaultSeams(AboutSeams seams) { defaultAboutSeams() = std::move(seams); }

QString AboutPageModel::versionText() const
{
    return QStringLiteral("V") + (m_seams.version ? m_seams.version() : QString());
}

void AboutPageModel::checkUpdate()
{
    if (m_checking || m_detached)
        return;
    fireAndForget(runCheck(), QStringLiteral("check update"));
}

void AboutPageModel::detach()
{
    // Nothing clears this again, so a detached page also starts no new check.
    m_detached = true;
    m_detector.resetAll();
}

QCoro::Task<> AboutPageModel::runCheck() { return check(QPointer<AboutPageModel>(this), m_seams); }

void AboutPageModel::setChecking(bool on)
{
    if (on == m_checking)
        return;
    m_checking = on;
    emit checkingChanged();
}

QCoro::Task<> AboutPageModel::check(QPointer<AboutPageModel> self, AboutSeams seams)
{
    // Without an update source the check ends before the flag is raised, so no change signal is
    // sent.
    if (!self || !self->alive() || !seams.checkForUpdate)
        co_return;
    self->setChecking(true);
    std::exception_ptr escaped;
    try {
        SafeRunOptions options;
        options.title = appLocalizations().checkUpdate();
        auto asking = seams.checkForUpdate;
        auto operation = [asking]() { return asking(); };
        QCoro::Task<std::optional<std::optional<Json>>> running = globalState().safeRun(std::move(operation), std::move(options));
        std::optional<std::optional<Json>> answer = co_await std::move(running);
        if (self)
            self->setChecking(false);
        // Gone while the request ran: nothing more is shown.
        if (!self || !self->alive())
            co_return;
        // No answer from safeRun() (outer optional empty) and no newer version (inner optional
        // empty) both reach the handler as none.
        std::optional<Json> update;
        if (answer)
            update = std::move(*answer);
        if (seams.checkUpdateResultHandle) {
            QCoro::Task<> handling = seams.checkUpdateResultHandle(std::move(update));
            co_await std::move(handling);
        }
    } catch (...) {
        escaped = std::current_exception();
    }
    // Needed when something threw before the reset above; if the flag is already down,
    // setChecking() emits nothing.
    if (self)
        self->setChecking(false);
    if (escaped && seams.toast)
        seams.toast(appLocalizations().checkError() + QStringLiteral(": ") + userFacingErrorMessage(escaped, appLocalizations()));
}

void AboutPageModel::onGestureDone()
{
    if (m_seams.enableDeveloperMode)
        m_seams.enableDeveloperMode();
    if (m_seams.toast)
        m_seams.toast(appLocalizations().developerModeEnableTip());
}
