/*
 * Runs a check-in request against the panel and turns its outcome into state that the dialog
 * shows. checkIn() starts the coroutine runCheckIn(), which marks the model as loading, awaits the
 * answer and then records either an error text or a success. A date writer given to the
 * constructor wins over the process-wide default, which is looked up only once a check-in has
 * succeeded.
 */
#include "pages/checkin/checkin_model.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/error_funnel.h"
#include "widgets/dialogs.h"

#include <QDateTime>

namespace {

CheckinModel::DateWriter &defaultDateWriter()
{
    static CheckinModel::DateWriter writer;
    return writer;
}

} // namespace

void CheckinModel::setDefaultDateWriter(DateWriter writer) { defaultDateWriter() = std::move(writer); }

CheckinModel::CheckinModel(QObject *parent) : CheckinModel(nullptr, {}, parent) {}

CheckinModel::CheckinModel(PanelApi *api, DateWriter writer, QObject *parent) : PanelViewModel(api, parent), m_writer(std::move(writer)) {}

CheckinModel::~CheckinModel() = default;

void CheckinModel::setPrefsKey(const QString &key)
{
    if (key == m_prefsKey)
        return;
    m_prefsKey = key;
    emit stateChanged();
}

QString CheckinModel::todayText()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs()).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void CheckinModel::checkIn()
{
    if (m_loading || m_done || !mounted())
        return;
    fireAndForget(runCheckIn(), QStringLiteral("check-in"));
}

QCoro::Task<> CheckinModel::runCheckIn()
{
    // Tested again because runCheckIn() is public and can be started without passing through
    // checkIn().
    if (m_loading || m_done)
        co_return;
    // The banner of an earlier failure stays while this attempt runs.
    m_loading = true;
    emit stateChanged();
    // Taken before the await so that the test after it can tell whether the model still wants the
    // answer; state may change only once that test has passed.
    const Life life = this->life();
    std::exception_ptr failure;
    QString text;
    try {
        PanelApi *panel = api();
        if (!panel)
            throwError(MessageException(appLocalizations().checkinFailed()));
        QCoro::Task<QString> checking = panel->checkIn();
        text = co_await std::move(checking);
    } catch (...) {
        // Kept for later instead of handled here, so that a failure passes the same life test as a
        // success.
        failure = std::current_exception();
    }
    if (!life)
        co_return;
    m_loading = false;
    if (failure) {
        m_result = userErrorText(failure);
        emit stateChanged();
        co_return;
    }
    const DateWriter &writer = m_writer ? m_writer : defaultDateWriter();
    if (writer)
        writer(m_prefsKey, todayText());
    // Nothing sets this back, so later calls return early.
    m_done = true;
    m_result = text;
    emit stateChanged();
}

QCoro::Task<> showCheckinDialog(QString prefsKey, QObject *context)
{
    const QVariantMap props{{QStringLiteral("prefsKey"), prefsKey}};
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Checkin/CheckinDialog.qml")), props);
    co_await Dialogs::showDialog(std::move(view), context, false);
}
