#pragma once
// The one process-wide object through which code outside the views reaches
// the UI, the state container and a few facts of the running process. It also
// carries the funnel for background work that may fail (safeRun, loadingRun),
// the ways of telling the user something outside a view (showNotifier,
// showMessage, showCommonDialog) and the two User-Agent texts.
//
// The UI is reached through GlobalUi, which the view layer registers once the
// root view exists; the state cells through the sources start-up wires.

#include "foundation/errors.h"
#include "foundation/logging.h"
#include "foundation/task_traits.h"
#include "enums/enums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class StateContainer; // the state cells, created by start-up
class Measure;        // text sizes at the user's text scale (view kit)
class CommonTheme;    // the theme with the effective text scale (view kit)
struct SetupState;    // what the last configuration build was made from

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    bool operator==(const PackageInfo &) const = default;
};

// Something shown in a modal dialog; the view layer knows the concrete kinds.
class DialogView {
public:
    virtual ~DialogView() = default;
};

// A button of a dialog: its label and the value the dialog closes with.
struct DialogAction {
    QString label;
    QVariant result;
    bool operator==(const DialogAction &) const = default;
};

// The common message dialog: a title, the message as selectable rich text in a
// vertical scroll area, and its buttons in order.
class MessageDialogView final : public DialogView {
public:
    static constexpr double kContentWidth = 300;
    static constexpr double kMaxContentHeight = 200;
    QString title;
    QString message;
    QList<DialogAction> actions;
};

// The UI side, implemented by the view layer.
class GlobalUi {
public:
    virtual ~GlobalUi() = default;
    // Whether the root navigator has a current context (a root view is shown).
    virtual bool hasCurrentContext() const = 0;
    // A toast at the root context's status manager, without an action.
    virtual void showNotifier(const QString &text, MessageLevel level) = 0;
    // Shows view modally over a blurred barrier (black at 38 %, labelled
    // "Dismiss"; fade and scale in 150 ms, out 75 ms) in context, or the root
    // context when none is given; gives the value it was closed with, or none.
    virtual QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *context,
                                                                  bool dismissible) = 0;
};

// Raised when a field is read before its writer has set it, and when a dialog
// is asked for before any root view exists.
class StateError : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("StateError"); }
};

struct SafeRunOptions {
    std::function<void()> onStart;
    std::function<void()> onEnd;
    // True: a failure is a toast; false: a dialog.
    bool silence = true;
    std::optional<QString> title;
};

struct MessageOptions {
    std::optional<QString> title;
    std::optional<QString> confirmText;
    bool cancelable = true;
    std::optional<bool> dismissible;
};

// The value of a funnelled operation: the operation's value or none; for an
// operation without a value, whether it succeeded.
template <typename T>
using SafeRunResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

class GlobalState {
public:
    GlobalState() = default;
    GlobalState(const GlobalState &) = delete;
    GlobalState &operator=(const GlobalState &) = delete;

    static GlobalState &instance();

    // ---- fields (reading one before it is set throws StateError) ----
    QString appEnv() const;
    void setAppEnv(const QString &env) { m_appEnv = env; }
    const PackageInfo &packageInfo() const;
    void setPackageInfo(const PackageInfo &info) { m_packageInfo = info; }
    std::shared_ptr<const Measure> measure() const;
    void setMeasure(std::shared_ptr<const Measure> measure) { m_measure = std::move(measure); }
    std::shared_ptr<const CommonTheme> theme() const;
    void setTheme(std::shared_ptr<const CommonTheme> theme) { m_theme = std::move(theme); }
    std::shared_ptr<StateContainer> container() const;
    void setContainer(std::shared_ptr<StateContainer> container) { m_container = std::move(container); }

    // True until the first start with initialisation is requested.
    bool isFirstSetup() const { return m_firstSetup; }
    void clearFirstSetup() { m_firstSetup = false; }
    // The setup state of the most recent configuration build (set when the
    // build begins, kept whether or not it succeeds); null for none.
    std::shared_ptr<const SetupState> lastSetupState() const { return m_lastSetupState; }
    void setLastSetupState(std::shared_ptr<const SetupState> state) { m_lastSetupState = std::move(state); }
    // The MD5 of the last final configuration the core accepted.
    std::optional<QString> lastConfigMd5() const { return m_lastConfigMd5; }
    void setLastConfigMd5(std::optional<QString> md5) { m_lastConfigMd5 = std::move(md5); }
    // Set once start-up has attached; from then on log lines reach the in-app list.
    bool isAttached() const { return m_attached; }
    void setAttached(bool attached = true) { m_attached = attached; }
    // Appended to both User-Agent texts when not empty.
    QString uaExtraTag() const { return m_uaExtraTag; }

    // ---- wiring ----
    // The UI (null: none yet, so toasts are dropped and dialogs fail).
    void setUi(GlobalUi *ui) { m_ui = ui; }
    GlobalUi *ui() const { return m_ui; }
    // Switches the loading mark of a tag on (true) or off.
    void setLoadingMarks(std::function<void(LoadingTag, bool)> marks) { m_loadingMarks = std::move(marks); }
    // The core settings' custom User-Agent (globalUa) and the remote
    // configuration's subscription User-Agent (none when not loaded).
    void setUserAgentSources(std::function<std::optional<QString>()> globalUa, std::function<std::optional<QString>()> remoteSubscribeUa);

    // ---- User-Agent texts ----
    QString browserUserAgent() const;
    // The User-Agent of downloads through the core.
    QString ua() const;
    // Whether the developer action that crashes the core is offered.
    bool canCrashCore() const { return false; }

    // ---- telling the user ----
    // A toast at info level; empty texts and texts about an empty or missing
    // profile show nothing.
    void showNotifier(const QString &text);
    // True when confirmed, false when cancelled, none when dismissed otherwise.
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options = {});
    // The value the dialog was closed with, or none.
    template <typename T>
    QCoro::Task<std::optional<T>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *context = nullptr,
                                                   std::optional<bool> dismissible = std::nullopt)
    {
        const std::optional<QVariant> result = co_await showDialog(std::move(view), context, dismissible.value_or(true));
        if (!result || !result->isValid() || !result->template canConvert<T>())
            co_return std::nullopt;
        co_return result->template value<T>();
    }

    // ---- error funnel ----
    // Runs operation(); a failure is logged (title + " ===> " + error), shown
    // in its user-facing text (toast when silence, else a dialog) and never
    // reaches the caller. Only a failure of that reporting is passed on.
    template <typename F>
        requires task_traits::returnsTask<F>
    QCoro::Task<SafeRunResult<task_traits::ResultOf<F>>> safeRun(F operation, SafeRunOptions options = {});

    // safeRun with the tag's loading mark on for the duration; reports by a
    // dialog unless silence.
    template <typename F>
        requires task_traits::returnsTask<F>
    QCoro::Task<SafeRunResult<task_traits::ResultOf<F>>> loadingRun(F operation, std::optional<LoadingTag> tag = std::nullopt,
                                                                    bool silence = false)
    {
        SafeRunOptions options;
        options.silence = silence;
        if (tag) {
            options.onStart = [this, t = *tag] { setLoading(t, true); };
            options.onEnd = [this, t = *tag] { setLoading(t, false); };
        }
        co_return co_await safeRun(std::move(operation), std::move(options));
    }

    // The phrases of the toast filter, in lower case.
    static const QStringList &suppressedToastPhrases();

private:
    QCoro::Task<std::optional<QVariant>> showDialog(std::shared_ptr<const DialogView> view, QObject *context, bool dismissible);
    QCoro::Task<> reportFailure(std::exception_ptr error, bool silence, std::optional<QString> title);
    void setLoading(LoadingTag tag, bool on) const;

    std::optional<QString> m_appEnv;
    std::optional<PackageInfo> m_packageInfo;
    std::shared_ptr<const Measure> m_measure;
    std::shared_ptr<const CommonTheme> m_theme;
    bool m_firstSetup = true;
    std::shared_ptr<const SetupState> m_lastSetupState;
    std::optional<QString> m_lastConfigMd5;
    std::shared_ptr<StateContainer> m_container;
    bool m_attached = false;
    QString m_uaExtraTag;

    GlobalUi *m_ui = nullptr;
    std::function<void(LoadingTag, bool)> m_loadingMarks;
    std::function<std::optional<QString>()> m_globalUa;
    std::function<std::optional<QString>()> m_remoteSubscribeUa;
};

inline GlobalState &globalState() { return GlobalState::instance(); }

template <typename F>
    requires task_traits::returnsTask<F>
QCoro::Task<SafeRunResult<task_traits::ResultOf<F>>> GlobalState::safeRun(F operation, SafeRunOptions options)
{
    using T = task_traits::ResultOf<F>;
    if (options.onStart)
        options.onStart();
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            value = true;
        } else {
            value = co_await operation();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (options.onEnd)
            options.onEnd();
        if constexpr (std::is_void_v<T>)
            co_return true;
        else
            co_return std::move(value);
    }
    try {
        co_await reportFailure(failure, options.silence, options.title);
    } catch (...) {
        if (options.onEnd)
            options.onEnd();
        throw;
    }
    if (options.onEnd)
        options.onEnd();
    co_return SafeRunResult<T>{};
}
