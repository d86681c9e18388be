/*
 * Holds the process-wide state object and the non-template half of its error funnel. Start-up
 * wires in the fields, the UI pointer and the callbacks; a required field read too early throws
 * StateError, while missing callbacks are tolerated. A failed operation arrives from safeRun in
 * reportFailure, which logs it and then goes through showNotifier or showMessage to the registered
 * UI.
 */
#include "common/global_state.h"

#include "common/user_agent.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"

GlobalState &GlobalState::instance()
{
    static GlobalState state;
    return state;
}

namespace {

// Works for optionals and shared pointers alike, since both test false when empty. It returns the
// holder itself, so the accessors of optionals dereference the result afterwards.
template <typename V>
const V &required(const V &value, const char *field)
{
    if (!value)
        throw StateError(QStringLiteral("GlobalState.") + QLatin1String(field) + QStringLiteral(" read before it was set"));
    return value;
}

} // namespace

QString GlobalState::appEnv() const { return *required(m_appEnv, "appEnv"); }

const PackageInfo &GlobalState::packageInfo() const { return *required(m_packageInfo, "packageInfo"); }

std::shared_ptr<const Measure> GlobalState::measure() const { return required(m_measure, "measure"); }

std::shared_ptr<const CommonTheme> GlobalState::theme() const { return required(m_theme, "theme"); }

std::shared_ptr<StateContainer> GlobalState::container() const { return required(m_container, "container"); }

void GlobalState::setUserAgentSources(std::function<std::optional<QString>()> globalUa, std::function<std::optional<QString>()> remoteSubscribeUa)
{
    m_globalUa = std::move(globalUa);
    m_remoteSubscribeUa = std::move(remoteSubscribeUa);
}

QString GlobalState::browserUserAgent() const { return ::browserUserAgent(m_uaExtraTag); }

QString GlobalState::ua() const
{
    const std::optional<QString> custom = m_globalUa ? m_globalUa() : std::nullopt;
    // A custom User-Agent wins before anything else is asked for.
    if (custom && !custom->trimmed().isEmpty())
        return custom->trimmed();
    // The package version is read on this path alone, so before setPackageInfo a custom text still
    // works, while the composed one throws StateError.
    return subscriptionDownloadUserAgent(std::nullopt, packageInfo().version, m_remoteSubscribeUa ? m_remoteSubscribeUa() : std::nullopt,
                                         m_uaExtraTag);
}

const QStringList &GlobalState::suppressedToastPhrases()
{
    static const QStringList phrases{
        QStringLiteral("getconfig has no proxies"),   QStringLiteral("getconfig returned empty config"),
        QStringLiteral("refuse to persist non-yaml"), QStringLiteral("refuse to persist sn2"),
        QStringLiteral("profile file not found"),
    };
    return phrases;
}

void GlobalState::showNotifier(const QString &text)
{
    if (text.isEmpty())
        return;
    // The phrases are lower case, so the text is lowered before the substring test: "Error:
    // Profile file not found" is kept from the user and logged at debug level.
    const QString lower = text.toLower();
    for (const QString &phrase : suppressedToastPhrases()) {
        if (lower.contains(phrase)) {
            commonPrint().log(QStringLiteral("suppressed empty-profile notifier: ") + text, LogLevel::debug);
            return;
        }
    }
    if (m_ui && m_ui->hasCurrentContext())
        m_ui->showNotifier(text, MessageLevel::info);
}

QCoro::Task<std::optional<QVariant>> GlobalState::showDialog(std::shared_ptr<const DialogView> view, QObject *context, bool dismissible)
{
    // A given context skips the root context test. Because this is a coroutine, the StateError
    // reaches the caller when the task is awaited.
    if (!m_ui || (!context && !m_ui->hasCurrentContext()))
        throw StateError(QStringLiteral("no view to show a dialog in"));
    co_return co_await m_ui->showCommonDialog(std::move(view), context, dismissible);
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(QString message, MessageOptions options)
{
    const AppLocalizations &texts = appLocalizations();
    auto view = std::make_shared<MessageDialogView>();
    view->title = options.title.value_or(texts.tip());
    view->message = std::move(message);
    if (options.cancelable)
        view->actions.append({texts.cancel(), QVariant(false)});
    // Confirm follows cancel in button order. Both results are boolean variants, which lets
    // showCommonDialog<bool> tell false (cancelled) from none (closed without a value).
    view->actions.append({options.confirmText.value_or(texts.confirm()), QVariant(true)});
    co_return co_await showCommonDialog<bool>(std::move(view), nullptr, options.dismissible);
}

// Logging comes first, so the failure is on record even when showing it throws. The title goes to
// the log only; the dialog is always headed with the tip text. Without silence this waits until
// the dialog closes, and safeRun calls onEnd after that, so a loading mark stays on meanwhile.
QCoro::Task<> GlobalState::reportFailure(std::exception_ptr error, bool silence, std::optional<QString> title)
{
    commonPrint().log(title.value_or(QStringLiteral("null")) + QStringLiteral(" ===> ") + exceptionText(error), LogLevel::warning);
    const AppLocalizations &texts = appLocalizations();
    const QString text = userFacingErrorMessage(error, texts);
    if (silence) {
        showNotifier(text);
        co_return;
    }
    MessageOptions options;
    options.title = texts.tip();
    co_await showMessage(text, options);
}

void GlobalState::setLoading(LoadingTag tag, bool on) const
{
    if (m_loadingMarks)
        m_loadingMarks(tag, on);
}
