#include "app/bootstrap.h"

#include "app/font_match_cache.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "providers/actions/system_action.h"

#include <qcoro/qcorotask.h>

#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>

#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace {

// The data phase, step by step, so a failure can say where it happened.
QCoro::Task<StartupFailure> runGuarded(AppContext *context)
{
    QStringList done;
    QString step;
    try {
        step = QStringLiteral("AppContext::init (platform, preferences, database, settings, profiles)");
        auto init = context->init();
        co_await std::move(init);
        done.append(step);
        step = QStringLiteral("AppContext::installSeams");
        context->installSeams();
        done.append(step);
        // The campus mode needs the services (its core restart, the profiles).
        step = QStringLiteral("AppContext::restoreCampusMode");
        auto campus = context->restoreCampusMode();
        co_await std::move(campus);
    } catch (...) {
        co_return startupFailureOf(std::current_exception(), step, done);
    }
    co_return StartupFailure{};
}

QQuickWindow *bootstrapLastWindow(QQmlApplicationEngine &engine)
{
    const auto roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.last());
}

} // namespace

StartupFailure startupFailureOf(std::exception_ptr error, const QString &step, const QStringList &done)
{
    StartupFailure failure;
    QString kind;
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        failure.error = QString::fromUtf8(e.what());
        kind = e.kindName();
    } catch (const std::exception &e) {
        failure.error = QString::fromUtf8(e.what());
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        kind = status == 0 && name ? QString::fromUtf8(name) : QString::fromUtf8(typeid(e).name());
        std::free(name);
    } catch (...) {
        failure.error = QStringLiteral("Unknown start-up failure");
        kind = QStringLiteral("unknown exception");
    }
    QStringList lines{kind + QStringLiteral(": ") + failure.error};
    lines.append(QStringLiteral("    at ") + (step.isEmpty() ? QStringLiteral("start-up") : step));
    for (auto it = done.crbegin(); it != done.crend(); ++it)
        lines.append(QStringLiteral("    after ") + *it + QStringLiteral(" (done)"));
    failure.trace = lines.join(QLatin1Char('\n'));
    return failure;
}

void prepareAppEngine(QQmlApplicationEngine &engine)
{
    // The app's modules come after Qt's own resources (qrc:/qt-project.org/
    // imports), not before them: most of a start's imports name Qt modules,
    // and each probe of a resource path that is not there walks every
    // resource the program holds.
    QStringList paths = engine.importPathList();
    const QString qtResources = QStringLiteral("qrc:/qt-project.org/imports");
    const qsizetype at = paths.indexOf(qtResources);
    paths.insert(at < 0 ? 0 : at + 1, QStringLiteral("qrc:/qt/qml"));
    engine.setImportPathList(paths);
    // The engine makes its selector with its first load: an empty object,
    // loaded and deleted at once, has it made so it can go.
    engine.loadData(QByteArrayLiteral("import QtQml\nQtObject {}"), QUrl(QStringLiteral("qrc:/app/engine-set-up.qml")));
    const QList<QObject *> made = engine.rootObjects();
    qDeleteAll(made);
    for (QQmlAbstractUrlInterceptor *interceptor : engine.urlInterceptors())
        engine.removeUrlInterceptor(interceptor);
}

namespace {

// Reads urls one after the other: each file's read starts once the one
// before it is read (or failed).
void readInTurn(QQmlApplicationEngine *engine, QStringList urls)
{
    while (!urls.isEmpty()) {
        auto *reader = new QQmlComponent(engine, QUrl(urls.takeFirst()), QQmlComponent::Asynchronous, engine);
        if (reader->isLoading()) {
            QObject::connect(reader, &QQmlComponent::statusChanged, reader, [engine, reader, urls](QQmlComponent::Status status) {
                if (status == QQmlComponent::Loading)
                    return;
                QObject::disconnect(reader, &QQmlComponent::statusChanged, reader, nullptr);
                readInTurn(engine, urls);
            });
            return;
        }
    }
}

} // namespace

void startReadingAppQml(QQmlApplicationEngine &engine)
{
    new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/app/qml/Application.qml")), QQmlComponent::Asynchronous, &engine);
}

void startReadingRootRoutes(QQmlApplicationEngine &engine, bool sessionLikely, const QList<QUrl> &homePages)
{
    const QString home = QStringLiteral("qrc:/app/qml/HomeRoute.qml");
    const QString login = QStringLiteral("qrc:/app/qml/LoginRoute.qml");
    QStringList pages;
    for (const QUrl &page : homePages)
        pages.append(page.toString());
    // With a stored session the sign-in page is read only if it is ever
    // shown (a sign-out or an expired session): read ahead, its types stay
    // in the engine for the whole run (about half a megabyte), for a route
    // that most runs never take and that takes a few milliseconds to read.
    // Without one the home page follows, as a sign-in leads there.
    readInTurn(&engine, sessionLikely ? QStringList{home} + pages : QStringList{login, home});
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
    const StartupFailure failure = QCoro::waitFor(std::move(task));
    if (!failure.failed())
        return true;
    showInitError(engine, failure.error, failure.trace);
    return false;
}

void Bootstrap::showInitError(QQmlApplicationEngine &engine, const QString &error, const QString &stack)
{
    m_initError = error;
    commonPrint().log(QStringLiteral("start-up failed: ") + error + QLatin1Char('\n') + stack, LogLevel::error);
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
    fireAndForget(attachAndSettle(context), QStringLiteral("attach"));
}

QCoro::Task<> Bootstrap::attachAndSettle(AppContext *context)
{
    QCoro::Task<> attaching = context->attach();
    co_await std::move(attaching);
    // The start is over: no other thread makes faces ahead for the GUI
    // thread any more, so the font matches kept for that go.
    font_match_cache::setKeeping(false);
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
