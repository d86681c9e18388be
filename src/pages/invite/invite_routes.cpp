/*
 * Each opener builds a new view model, hands it to a QML page as its "vm" property, shows that
 * page as a sheet, waits until it closes and then detaches the model.
 */
#include "pages/invite/invite_routes.h"

#include "foundation/async.h"
#include "pages/invite/invite_vm.h"
#include "pages/invite/traffic_detail_vm.h"
#include "pagekit/panelkit/page_openers.h"
#include "widgets/dialogs.h"

#include <QPointer>

namespace {

constexpr double kInviteSheetWidth = 450;

template <typename VM>
QCoro::Task<> openInviteSheet(QObject *context, const char *url)
{
    // Held weakly because the sheet's entry may delete the model during the wait below; the
    // pointer then reads null and the cleanup is skipped.
    QPointer<VM> vm = new VM();
    QVariantMap props{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(vm.data())}};
    QmlView view(QUrl(QString::fromLatin1(url)), props);
    view.owned = {vm.data()};
    const ExtendProps extend(kInviteSheetWidth);
    co_await showExtend(context, view, extend);
    if (vm) {
        vm->detach();
        // Deleted with the entry once the page is gone; here only if no entry took it.
        if (!vm->parent())
            vm->deleteLater();
    }
}

} // namespace

namespace InviteRoutes {

QCoro::Task<> openInviteCodePage(QObject *context)
{
    return openInviteSheet<InviteVM>(context, "qrc:/qt/qml/Dravik/Invite/InviteCodePage.qml");
}

QCoro::Task<> openTrafficDetailPage(QObject *context)
{
    return openInviteSheet<TrafficDetailVM>(context, "qrc:/qt/qml/Dravik/Invite/TrafficDetailPage.qml");
}

// The callbacks are plain functions, so each starts its coroutine without waiting for it; the text
// passed along names the flow.
void registerOpeners()
{
    PageOpeners::registerOpener(QStringLiteral("invite_code"), [](QObject *context) {
        fireAndForget(openInviteCodePage(context), QStringLiteral("invite page"));
    });
    PageOpeners::registerOpener(QStringLiteral("traffic_detail"), [](QObject *context) {
        fireAndForget(openTrafficDetailPage(context), QStringLiteral("traffic detail page"));
    });
}

} // namespace InviteRoutes
