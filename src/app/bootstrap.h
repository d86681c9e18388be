#pragma once
// The start of a run in two phases: the data phase before the first view
// (a failure shows the start-up error screen instead of the application) and
// the attach phase once the root view exists (signal hooks, the window's
// close request, show or keep hidden, the corrupt-store question, the core,
// the initial setup).

#include "app/app_context.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QStringList>

#include <exception>
#include <functional>

class QQmlApplicationEngine;
class QQuickWindow;

// Hands a QML answer(bool) signal to a function.
class AnswerRelay : public QObject {
    Q_OBJECT
public:
    AnswerRelay(QObject *parent, std::function<void(bool)> fn) : QObject(parent), m_fn(std::move(fn)) {}
public slots:
    void relay(bool confirmed) { m_fn(confirmed); }

private:
    std::function<void(bool)> m_fn;
};

// Takes one kind of event (the root window's close request, the
// application's quit request) away from Qt and hands it to a function: the
// system action decides (hide with minimizeOnExit, else the orderly exit).
class RequestFilter : public QObject {
    Q_OBJECT
public:
    RequestFilter(QObject *parent, QEvent::Type type, std::function<void()> onRequest)
        : QObject(parent), m_type(type), m_onRequest(std::move(onRequest))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type m_type;
    std::function<void()> m_onRequest;
};

// The app's engine set-up: its QML modules' import path, and no file
// selectors. The app has no "+selector" folders, and the selector that
// QQmlApplicationEngine installs looks for them at every URL the engine
// resolves (each look-up a search of every resource tree): most of the QML
// loader's time at start-up.
void prepareAppEngine(QQmlApplicationEngine &engine);
// Before the data phase: starts reading the root view on the QML loader
// thread, so the data phase runs while it is read; the root view's load
// then finds it read (or waits for the rest).
void startReadingAppQml(QQmlApplicationEngine &engine);
// Before the root view's load: queues the root routes on the loader thread
// behind the root view, one after the other. With a stored session
// (sessionLikely) that is the home route and the home page's first pages
// (homePages, read by address by its pager) only; without one the sign-in
// route and then the home route. The first route's load then finds it and
// its page read. The readers of both calls are the engine's children.
void startReadingRootRoutes(QQmlApplicationEngine &engine, bool sessionLikely, const QList<QUrl> &homePages = {});

// A failed data phase: the error's text and its details for the error
// screen's "Stack Trace" box (the error's kind and text, the start-up step
// it came from and the steps done before it, innermost first).
struct StartupFailure {
    QString error;
    QString trace;
    bool failed() const { return !trace.isEmpty(); }
};
StartupFailure startupFailureOf(std::exception_ptr error, const QString &step, const QStringList &done);

class Bootstrap {
public:
    Bootstrap();
    ~Bootstrap();

    // Runs the data phase and installs the seams. On failure the error screen
    // is loaded into engine and false is returned: run the event loop, and
    // load no root view.
    bool init(QQmlApplicationEngine &engine);
    // After the root view is loaded (its window created hidden): hooks the
    // window and starts the attach phase on the event loop.
    void attach(QQmlApplicationEngine &engine);

    AppContext &context() { return *m_context; }
    // The text shown on the error screen, empty when start-up succeeded.
    QString initError() const { return m_initError; }

private:
    void showInitError(QQmlApplicationEngine &engine, const QString &error, const QString &stack);
    QCoro::Task<bool> askClearStore(QQmlApplicationEngine *engine);
    // The post-frame start, then what is kept only for the start goes.
    static QCoro::Task<> attachAndSettle(AppContext *context);
    static void reportFirstFrame(QQuickWindow *window);

    std::unique_ptr<AppContext> m_context;
    QString m_initError;
    QPointer<QObject> m_quitFilter;
};
