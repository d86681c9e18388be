/*
 * Shows the ticket pages through showExtend() and hooks them, with the check-in date writer, into
 * the places other pages call.
 */
#include "app/support_pages.h"

#include "app/app_context.h"
#include "common/preferences.h"
#include "foundation/async.h"
#include "pages/checkin/checkin_model.h"
#include "pages/tickets/ticket_list_model.h"
#include "pages/tickets/ticket_rules.h"
#include "providers/ticket_unread_state.h"
#include "pagekit/panelkit/page_openers.h"
#include "widgets/dialogs.h"

namespace {

// The ticket id travels as an initial property of the QML page, under the name the page has to
// declare.
QCoro::Task<> showTicketDetail(qint64 ticketId, QObject *context)
{
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tickets/TicketDetailPage.qml")), QVariantMap{{QStringLiteral("ticketId"), ticketId}});
    co_await showExtend(context, std::move(view), ExtendProps(tickets::kSheetWidth));
}

QCoro::Task<> showTicketList(QObject *context)
{
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tickets/TicketListPage.qml")));
    co_await showExtend(context, std::move(view), ExtendProps(tickets::kSheetWidth));
}

} // namespace

void openTicketList(QObject *context)
{
    // Opening the list answers the unread mark.
    TicketUnreadState::instance().clearGlobal();
    // The opener returns at once; the coroutine lives on by itself until the sheet's await ends.
    fireAndForget(showTicketList(context), QStringLiteral("ticket list"));
}

void installSupportPages(AppContext &context)
{
    TicketListModel::setDefaultDetailOpener(showTicketDetail);
    PageOpeners::registerOpener(QStringLiteral("tickets"), openTicketList);

    // The writer keeps this bare pointer, so the preferences must outlive every check-in that
    // stores a date.
    Preferences *prefs = &context.preferences();
    CheckinModel::setDefaultDateWriter([prefs](const QString &key, const QString &value) { prefs->setString(key, value); });
}
