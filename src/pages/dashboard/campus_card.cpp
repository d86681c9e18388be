/*
 * Drives the campus network card: its switch, its operator choice and the short notice after a
 * change. State lives in two cells, the service's when there is one and the controller's own
 * otherwise, and watches on them signal the view. Toggling and picking run as coroutines that ask
 * through a dialog, act, then show a notice; they hold a guarded pointer and test it after each
 * wait, since the controller may be gone by then. The controller can answer as the dialog itself:
 * it keeps a promise open until the view's answer completes it.
 */
#include "pages/dashboard/campus_card.h"

#include "common/global_state.h"
#include "foundation/clock.h"
#include "l10n/l10n.h"

namespace {

// Not owned, and copied by each controller when it is constructed; a later change of the defaults
// does not reach controllers that already exist.
CampusNetworkService *g_campusDefaultService = nullptr;
DashboardDialogs *g_campusDefaultDialogs = nullptr;

int campusOperatorIndex(CampusOperator op)
{
    for (int i = 0; i < int(std::size(CampusOperatorExt::kAll)); ++i)
        if (CampusOperatorExt::kAll[i] == op)
            return i;
    // An operator that is not in kAll falls back to the first entry, so the result is a valid
    // index for the labels.
    return 0;
}

} // namespace

CampusCardController::CampusCardController(QObject *parent)
    : QObject(parent), m_ownEnabled(std::make_shared<cells::Cell<bool>>(QStringLiteral("campusCardEnabled"), false)),
      m_ownOperator(std::make_shared<cells::Cell<CampusOperator>>(QStringLiteral("campusCardOperator"), CampusOperator::auto_))
{
    // Nothing has run yet, so idle() must not wait before the first tracked task.
    m_idle.complete();
    m_service = g_campusDefaultService;
    m_dialogs = g_campusDefaultDialogs;
    // Comes after m_service is set, because bind() picks the cells by it.
    bind();
}

CampusCardController::~CampusCardController()
{
    // Open dialogs answer "dismissed" so their awaiting steps end.
    if (m_confirm)
        m_confirm->complete(std::nullopt);
    if (m_picker)
        m_picker->complete(std::nullopt);
}

void CampusCardController::setDefaultService(CampusNetworkService *service) { g_campusDefaultService = service; }

CampusNetworkService *CampusCardController::defaultService() { return g_campusDefaultService; }

void CampusCardController::setDefaultDialogs(DashboardDialogs *dialogs) { g_campusDefaultDialogs = dialogs; }

DashboardDialogs *CampusCardController::defaultDialogs() { return g_campusDefaultDialogs; }

void CampusCardController::setService(CampusNetworkService *service)
{
    m_service = service;
    // The watches still sit on the former cells; they are moved before the view is told to read
    // again.
    bind();
    emit stateChanged();
}

std::shared_ptr<cells::Cell<bool>> CampusCardController::enabledCell() const
{
    return m_service ? m_service->enabledCell() : m_ownEnabled;
}

std::shared_ptr<cells::Cell<CampusOperator>> CampusCardController::operatorCell() const
{
    return m_service ? m_service->operatorCell() : m_ownOperator;
}

void CampusCardController::bind()
{
    m_watches.clear();
    m_watches.push_back(enabledCell()->listen([this]() { emit stateChanged(); }));
    m_watches.push_back(operatorCell()->listen([this]() { emit stateChanged(); }));
}

bool CampusCardController::switchOn() const { return m_service ? m_service->isEnabledSync() : m_ownEnabled->value(); }

bool CampusCardController::chipVisible() const { return operatorCell()->value() != CampusOperator::auto_; }

QString CampusCardController::chipLabel() const { return CampusOperatorExt::label(operatorCell()->value()); }

int CampusCardController::operatorIndex() const { return campusOperatorIndex(operatorCell()->value()); }

QStringList CampusCardController::operatorLabels() const
{
    QStringList labels;
    for (CampusOperator op : CampusOperatorExt::kAll)
        labels << CampusOperatorExt::label(op);
    return labels;
}

void CampusCardController::showAlert(const QString &text)
{
    m_alertText = text;
    emit alertChanged();
    // One timer is made at the first alert and then started again by each later one; its timeout
    // clears the text.
    if (!m_alertTimer) {
        m_alertTimer = Clock::instance().createTimer(this);
        m_alertTimer->setSingleShot(true);
        connect(m_alertTimer.get(), &Timer::timeout, this, [this]() {
            m_alertText.clear();
            emit alertChanged();
        });
    }
    m_alertTimer->start(kAlertCloseMs);
}

void CampusCardController::track(QCoro::Task<> task)
{
    Promise<> done;
    // Each task gets a fresh promise, so idle() waits for the task tracked last.
    m_idle = done;
    // Captures nothing: the lambda object is gone once track() returns, while the coroutine's
    // parameters live in its own frame. Its copy of the promise can be completed even if the
    // controller has been deleted.
    auto run = [](QCoro::Task<> t, Promise<> d) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            // every step reports through safeRun; nothing escapes here
        }
        d.complete();
    };
    fireAndForget(run(std::move(task), done), QStringLiteral("campus card"));
}

QCoro::Task<> CampusCardController::idle()
{
    // A copy, so the wait neither switches to a task tracked later nor reads the member after a
    // suspension.
    Promise<> current = m_idle;
    co_await current.settled();
}

void CampusCardController::previewState(bool on, int operatorIndex)
{
    // With a service the cells belong to it, so a preview must not write them; an index outside
    // kAll is ignored as a whole, the switch included.
    if (m_service || operatorIndex < 0 || operatorIndex >= int(std::size(CampusOperatorExt::kAll)))
        return;
    m_ownEnabled->set(on);
    m_ownOperator->set(CampusOperatorExt::kAll[operatorIndex]);
}

void CampusCardController::toggle(bool on) { track(runToggle(QPointer<CampusCardController>(this), on)); }

void CampusCardController::openOperatorPicker() { track(runPicker(QPointer<CampusCardController>(this))); }

void CampusCardController::answerConfirm(const QVariant &answer)
{
    if (!m_confirm)
        return;
    // The promise is taken out before it is completed: the waiting step may go on at once and open
    // another dialog, whose promise a later reset would throw away. A second answer to the same
    // dialog finds nothing open and returns above.
    Promise<std::optional<bool>> open = *m_confirm;
    m_confirm.reset();
    emit dialogsChanged();
    // Three outcomes: true, false, or no value when the view passes nothing, which means
    // dismissed.
    if (answer.isValid() && !answer.isNull())
        open.complete(answer.toBool());
    else
        open.complete(std::nullopt);
}

void CampusCardController::answerPicker(int index)
{
    if (!m_picker)
        return;
    Promise<std::optional<int>> open = *m_picker;
    m_picker.reset();
    emit dialogsChanged();
    // A negative index means dismissed; the upper bound is checked in runPicker.
    open.complete(index >= 0 ? std::optional<int>(index) : std::nullopt);
}

QCoro::Task<std::optional<bool>> CampusCardController::showMessage(QString title, QString message, QColor)
{
    // Only one confirmation is open at a time; the earlier one is answered as dismissed so that
    // its step ends instead of waiting forever.
    if (m_confirm)
        m_confirm->complete(std::nullopt);
    Promise<std::optional<bool>> answer;
    m_confirm = answer;
    m_confirmTitle = title;
    m_confirmText = message;
    emit dialogsChanged();
    // Awaits the local promise and touches no member afterwards, since the destructor may be what
    // completes it.
    std::optional<bool> result = co_await answer;
    co_return result;
}

QCoro::Task<std::optional<int>> CampusCardController::pickOption(QString title, QString hint, QStringList labels, int current)
{
    if (m_picker)
        m_picker->complete(std::nullopt);
    Promise<std::optional<int>> answer;
    m_picker = answer;
    emit dialogsChanged();
    std::optional<int> result = co_await answer;
    co_return result;
}

QCoro::Task<bool> CampusCardController::runOperation(QPointer<CampusCardController> self, bool on)
{
    // The caller must have checked self. The service pointer is read before the wait, so the
    // operation does not need the controller, but the service has to outlive it.
    CampusNetworkService *service = self->m_service;
    if (!service) {
        // Without the mode's service (the gallery) the card only shows it.
        self->m_ownEnabled->set(on);
        co_return true;
    }
    auto operation = [service, on]() { return on ? service->enable() : service->disable(); };
    SafeRunOptions options;
    options.title = appLocalizations().campusNetworkMode();
    bool ok = false;
    try {
        ok = co_await globalState().safeRun(std::move(operation), std::move(options));
    } catch (...) {
        ok = false; // no view to report to: already logged by safeRun
    }
    co_return ok;
}

QCoro::Task<> CampusCardController::runToggle(QPointer<CampusCardController> self, bool on)
{
    if (!self)
        co_return;
    const auto &t = appLocalizations();
    if (on) {
        const std::optional<bool> confirmed = co_await self->dialogs().showMessage(t.campusNetworkMode(), t.campusNetworkNote(),
                                                                                    self->noteColor());
        // Both a refusal and a dismissal stop here, as neither equals true. Switching off skips
        // the question.
        if (confirmed != true || !self)
            co_return;
    }
    const bool ok = co_await runOperation(self, on);
    // A failed operation returns false and gets no success notice.
    if (ok && self)
        self->showAlert(on ? t.campusNetworkEnabled() : t.campusNetworkDisabled());
}

QCoro::Task<> CampusCardController::runPicker(QPointer<CampusCardController> self)
{
    if (!self)
        co_return;
    const auto &t = appLocalizations();
    const CampusOperator current = self->operatorCell()->value();
    const std::optional<int> chosen = co_await self->dialogs().pickOption(t.campusOperatorSelectTitle(), t.campusOperatorSelectHint(),
                                                                          self->operatorLabels(), campusOperatorIndex(current));
    // Covers a deleted controller, a dismissed dialog and an index beyond the list, before the
    // index is used on kAll.
    if (!self || !chosen || *chosen < 0 || *chosen >= int(std::size(CampusOperatorExt::kAll)))
        co_return;
    const CampusOperator next = CampusOperatorExt::kAll[*chosen];
    if (next == current)
        co_return;
    // Stored before the mode is enabled, so the new operator is already in the cell when the
    // service runs. With the switch on, enabling is run again for it; with the switch off the
    // choice is only kept, and the notice says it applies later.
    self->operatorCell()->set(next);
    if (self->switchOn()) {
        const bool ok = co_await runOperation(self, true);
        if (ok && self)
            self->showAlert(t.campusNetworkEnabled());
        co_return;
    }
    self->showAlert(t.campusOperatorSwitchAppliedLater(CampusOperatorExt::label(next)));
}
