/*
 * Opens messages, dialogs, sheets and pages. Messages and dialogs are handed to the global state,
 * while sheets and pages fill in overlay options and open on a host found from the context item,
 * whose layout can decide the surface. The functions that return a task are not coroutines
 * themselves but pass on the one they get, so a missing host throws at the call and not at the
 * co_await.
 */
#include "widgets/dialogs.h"

QCoro::Task<std::optional<bool>> Dialogs::showMessage(QString message)
{
    return globalState().showMessage(std::move(message));
}

QCoro::Task<std::optional<bool>> Dialogs::showMessage(QString message, const MessageOptions &options)
{
    return globalState().showMessage(std::move(message), options);
}

// Asking for a QVariant leaves the conversion to the caller, for which resultAs serves.
QCoro::Task<std::optional<QVariant>> Dialogs::showDialog(QmlView view, QObject *context, bool dismissible)
{
    return globalState().showCommonDialog<QVariant>(std::make_shared<QmlDialogView>(std::move(view)), context, dismissible);
}

void Dialogs::showNotifier(const QString &text, MessageLevel level)
{
    GlobalUi *ui = globalState().ui();
    if (ui && ui->hasCurrentContext())
        ui->showNotifier(text, level);
}

namespace {

OverlayHost *dialogsHostFor(QObject *context)
{
    // When nearest finds nothing for a given context, the root host is not tried here and the call
    // throws.
    OverlayHost *host = context ? OverlayHost::nearest(context) : OverlayHost::rootHost();
    if (!host)
        throwError(StateError(QStringLiteral("no navigator to show a sheet in")));
    return host;
}

} // namespace

QCoro::Task<std::optional<QVariant>> showSheet(QmlView content, QObject *context, SheetProps props)
{
    OverlayHost *host = dialogsHostFor(context);
    OverlayEntry::Options options;
    options.kind = host->isMobileView() ? OverlayKind::BottomSheet : OverlayKind::SideSheet;
    options.view = std::move(content);
    options.scrollControlled = props.isScrollControlled;
    options.maxWidth = OverlayMetrics::kDefaultSideSheetWidth;
    // The side sheet's barrier is always blurred; a bottom sheet's never.
    options.blur = options.kind == OverlayKind::SideSheet;
    return host->openAndWait(std::move(options));
}

QCoro::Task<std::optional<QVariant>> showExtend(QObject *context, QmlView content, ExtendProps props)
{
    OverlayHost *nearest = dialogsHostFor(context);
    OverlayEntry::Options options;
    options.view = std::move(content);
    if (nearest->isMobileView()) {
        // A page takes neither maxWidth nor blur from props; both apply only to the side sheet
        // below.
        options.kind = OverlayKind::Page;
        return nearest->openAndWait(std::move(options));
    }
    // The layout was judged on the nearest host, but the side sheet opens on the root one; nearest
    // steps in when there is no root.
    OverlayHost *root = OverlayHost::rootHost() ? OverlayHost::rootHost() : nearest;
    options.kind = OverlayKind::SideSheet;
    options.maxWidth = props.maxWidth.value_or(OverlayMetrics::kDefaultSideSheetWidth);
    options.blur = props.blur;
    return root->openAndWait(std::move(options));
}

QCoro::Task<std::optional<QVariant>> pushPage(QObject *context, QmlView page)
{
    OverlayHost *host = dialogsHostFor(context);
    OverlayEntry::Options options;
    options.kind = OverlayKind::Page;
    options.view = std::move(page);
    return host->openAndWait(std::move(options));
}
