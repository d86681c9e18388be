#pragma once
// The ways code shows dialogs, sheets and toasts, awaited from coroutines:
//
//   const std::optional<bool> ok = co_await Dialogs::showMessage(text);
//   // true: confirmed, false: cancelled, none: dismissed (barrier or back)
//
//   QmlView input(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml")), props);
//   const auto text = co_await Dialogs::showCommonDialog<QString>(input);
//
//   const auto picked = co_await showSheet(content, contextItem);
//
// Dialogs go through GlobalState to the root navigator (OverlayHost with
// root: true), so they work from actions and services without a view; the
// sheets choose their surface from the layout of the navigator they open on.
// A dismissed surface gives none; callers then leave their data unchanged.
//
// Every parameter type has a constructor, so the calls may be written inside
// co_await expressions (see "Coroutines" in docs/architecture.md).

#include "common/global_state.h"
#include "widgets/overlay_host.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

class Dialogs {
public:
    // Title defaults to "tip", confirm text to "Confirm"; the cancel button
    // shows while options.cancelable.
    static QCoro::Task<std::optional<bool>> showMessage(QString message);
    static QCoro::Task<std::optional<bool>> showMessage(QString message, const MessageOptions &options);

    // Any dialog (a QML view that frames itself with CommonDialog, or a
    // MessageDialogView) over the navigator of context, or the root one.
    // The value it closed with, when it converts to T; none when dismissed.
    static QCoro::Task<std::optional<QVariant>> showDialog(QmlView view, QObject *context = nullptr, bool dismissible = true);
    template <typename T>
    static QCoro::Task<std::optional<T>> showCommonDialog(QmlView view, QObject *context = nullptr, bool dismissible = true)
    {
        return globalState().showCommonDialog<T>(std::make_shared<QmlDialogView>(std::move(view)), context, dismissible);
    }

    // A toast; nothing when no root view is shown.
    static void showNotifier(const QString &text, MessageLevel level = MessageLevel::info);
};

// Sheet content opened over the navigator nearest to context (the root one
// when context is null): a bottom sheet in the mobile layout (width <= 600),
// otherwise a side sheet of at most 360 at the right edge over a blurred
// barrier. The value the content closed the sheet with, none when dismissed.
QCoro::Task<std::optional<QVariant>> showSheet(QmlView content, QObject *context = nullptr, SheetProps props = SheetProps());

// A page in the mobile layout (pushed on the nearest navigator), otherwise a
// side sheet on the root navigator, props.maxWidth wide (360 when none),
// blurred unless props.blur is false.
QCoro::Task<std::optional<QVariant>> showExtend(QObject *context, QmlView content, ExtendProps props = ExtendProps());

// A full page pushed on the nearest navigator (shared-axis motion on mobile,
// a 200 ms fade otherwise). Its value when it closes, none on back.
QCoro::Task<std::optional<QVariant>> pushPage(QObject *context, QmlView page);

// The value as T, none when absent or of another type.
template <typename T>
std::optional<T> resultAs(const std::optional<QVariant> &value)
{
    if (!value || !value->isValid() || !value->canConvert<T>())
        return std::nullopt;
    return value->value<T>();
}
