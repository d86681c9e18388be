#include "app/bootstrap.h"

#include "foundation/app_path.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"

#include <qcoro/qcorotask.h>

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <exception>

namespace {

// The data phase's failure as text; empty when it succeeded.
QCoro::Task<QString> runGuarded(AppContext *context)
{
    try {
        auto init = context->init();
        co_await std::move(init);
        context->installSeams();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    } catch (...) {
        co_return QStringLiteral("Unknown start-up failure");
    }
    co_return QString();
}

QQuickWindow *lastWindow(QQmlApplicationEngine &engine)
{
    const auto roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.last());
}

} // namespace

Bootstrap::Bootstrap() : m_context(std::make_unique<AppContext>()) {}

Bootstrap::~Bootstrap() = default;

bool Bootstrap::init(QQmlApplicationEngine &engine)
{
    auto task = runGuarded(m_context.get());
    const QString error = QCoro::waitFor(std::move(task));
    if (error.isEmpty())
        return true;
    showInitError(engine, error, QString());
    return false;
}

void Bootstrap::showInitError(QQmlApplicationEngine &engine, const QString &error, const QString &stack)
{
    m_initError = error;
    commonPrint().log(QStringLiteral("start-up failed: ") + error, LogLevel::error);
    engine.setInitialProperties({{QStringLiteral("errorText"), error}, {QStringLiteral("stackText"), stack}});
    engine.load(QUrl(QStringLiteral("qrc:/app/qml/InitErrorScreen.qml")));
    engine.setInitialProperties({});
    if (QQuickWindow *window = lastWindow(engine)) {
        reportFirstFrame(window);
        window->show();
    }
}

void Bootstrap::attach(QQmlApplicationEngine &engine)
{
    m_context->registerShutdownSignalHandlers();
    QQuickWindow *window = lastWindow(engine);
    if (window) {
        reportFirstFrame(window);
        if (m_context->silentLaunch()) {
            window->hide();
            commonPrint().log(QStringLiteral("silent launch: window stays hidden"), LogLevel::info);
        } else {
            window->show();
        }
    }
    handleFailedPreference(engine);
}

void Bootstrap::handleFailedPreference(QQmlApplicationEngine &engine)
{
    if (m_context->preferencesReadable())
        return;
    commonPrint().log(QStringLiteral("preference store unreadable; asking to clear it"), LogLevel::warning);
    engine.setInitialProperties({{QStringLiteral("titleText"), appLocalizations().tip()},
                                 {QStringLiteral("messageText"), appLocalizations().cacheCorrupt()}});
    engine.load(QUrl(QStringLiteral("qrc:/app/qml/CorruptStoreDialog.qml")));
    engine.setInitialProperties({});
    QObject *dialog = engine.rootObjects().isEmpty() ? nullptr : engine.rootObjects().last();
    AppContext *context = m_context.get();
    auto answer = [context](bool confirmed) {
        if (confirmed)
            QFile::remove(appPath().sharedPreferencesPath()); // errors ignored
        context->handleExit(0);
    };
    if (!dialog) {
        answer(false);
        return;
    }
    QObject::connect(dialog, SIGNAL(answered(bool)), new AnswerRelay(dialog, answer), SLOT(relay(bool)));
}

void Bootstrap::reportFirstFrame(QQuickWindow *window)
{
    auto once = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [once]() {
        if (*once)
            return;
        *once = true;
        commonPrint().log(QStringLiteral("first frame"), LogLevel::info);
    });
}
