#include "app/bootstrap.h"

#include "foundation/async.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "providers/actions/system_action.h"

#include <qcoro/qcorotask.h>

#include <QEvent>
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
        // The campus mode needs the services (its core restart, the profiles).
        auto campus = context->restoreCampusMode();
        co_await std::move(campus);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    } catch (...) {
        co_return QStringLiteral("Unknown start-up failure");
    }
    co_return QString();
}

QQuickWindow *bootstrapLastWindow(QQmlApplicationEngine &engine)
{
    const auto roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.last());
}

} // namespace

void prepareAppEngine(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine makes its selector with its first load: an empty object,
    // loaded and deleted at once, has it made so it can go.
    engine.loadData(QByteArrayLiteral("import QtQml\nQtObject {}"), QUrl(QStringLiteral("qrc:/app/engine-set-up.qml")));
    const QList<QObject *> made = engine.rootObjects();
    qDeleteAll(made);
    for (QQmlAbstractUrlInterceptor *interceptor : engine.urlInterceptors())
        engine.removeUrlInterceptor(interceptor);
}

bool RequestFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == m_type) {
        event->ignore();
        if (m_onRequest)
            m_onRequest();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Bootstrap::Bootstrap() : m_context(std::make_unique<AppContext>()) {}

Bootstrap::~Bootstrap()
{
    delete m_quitFilter.data();
}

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
    if (QQuickWindow *window = bootstrapLastWindow(engine)) {
        reportFirstFrame(window);
        window->show();
    }
}

void Bootstrap::attach(QQmlApplicationEngine &engine)
{
    AppContext *context = m_context.get();
    context->registerShutdownSignalHandlers();
    QQuickWindow *window = bootstrapLastWindow(engine);
    if (window) {
        reportFirstFrame(window);
        context->setRootWindow(window);
        window->installEventFilter(new RequestFilter(window, QEvent::Close, [context]() {
            fireAndForget(context->systemAction().handleClose(), QStringLiteral("window close"));
        }));
    }
    // The system's quit command runs the orderly exit.
    if (!m_quitFilter) {
        m_quitFilter = new RequestFilter(qApp, QEvent::Quit, [context]() { context->handleExit(); });
        qApp->installEventFilter(m_quitFilter);
    }
    QQmlApplicationEngine *enginePtr = &engine;
    context->setCorruptStoreQuestion([this, enginePtr]() { return askClearStore(enginePtr); });
    fireAndForget(context->attach(), QStringLiteral("attach"));
}

QCoro::Task<bool> Bootstrap::askClearStore(QQmlApplicationEngine *engine)
{
    engine->setInitialProperties({{QStringLiteral("titleText"), appLocalizations().tip()},
                                  {QStringLiteral("messageText"), appLocalizations().cacheCorrupt()}});
    engine->load(QUrl(QStringLiteral("qrc:/app/qml/CorruptStoreDialog.qml")));
    engine->setInitialProperties({});
    QObject *dialog = engine->rootObjects().isEmpty() ? nullptr : engine->rootObjects().last();
    if (!dialog || dialog->metaObject()->indexOfSignal("answered(bool)") < 0)
        co_return false;
    if (auto *window = qobject_cast<QQuickWindow *>(dialog))
        reportFirstFrame(window);
    Promise<bool> answer;
    QObject::connect(dialog, SIGNAL(answered(bool)), new AnswerRelay(dialog, [answer](bool confirmed) { answer.complete(confirmed); }),
                     SLOT(relay(bool)));
    commonPrint().log(QStringLiteral("corrupt-store dialog shown"), LogLevel::info);
    const bool confirmed = co_await answer;
    co_return confirmed;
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
