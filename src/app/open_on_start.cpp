/*
 * Turns the value of a start switch into a page address plus an optional step, then carries it out
 * on the root overlay host after a delay. parseOpenOnStart checks the page name but not the step,
 * and a step that takeOpenStep does not know does nothing. Page and step run on separate timers
 * because a page or dialog must exist before items in it can be found by object name.
 */
#include "app/open_on_start.h"

#include "pagekit/panelkit/page_openers.h"
#include "widgets/overlay_host.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <optional>

namespace {

constexpr double kOpenPageWidth = 400;
constexpr int kOpenStepDelayMs = 700;

// Follows visual children (childItems), not QObject children, so the search covers what is placed
// in the scene.
QObject *findNamedForOpen(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = findNamedForOpen(child, name))
                return found;
    return nullptr;
}

// The host must not be null for the port steps; the caller checks it just before the call.
void takeOpenStep(OverlayHost *host, const QString &step)
{
    QQuickItem *scene = host && host->window() ? host->window()->contentItem() : nullptr;
    if (step == QLatin1String("ports") || step == QLatin1String("ports-submit")) {
        host->openDialog(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Config/PortDialog.qml")));
        // With the 800 ms main passes, the submit comes at about 800 + 700 + 700 = 2200 ms. Giving
        // host as the timer's context drops the call if the host is destroyed first.
        if (step == QLatin1String("ports-submit"))
            QTimer::singleShot(kOpenStepDelayMs, host, [host]() {
                if (QObject *dialog = findNamedForOpen(host->window()->contentItem(), QStringLiteral("portDialog")))
                    QMetaObject::invokeMethod(dialog, "submit");
            });
        return;
    }
    QObject *page = findNamedForOpen(scene, QStringLiteral("onDemandView"));
    QObject *model = page ? page->property("model").value<QObject *>() : nullptr;
    if (!model)
        return;
    if (step == QLatin1String("select"))
        QMetaObject::invokeMethod(model, "toggleSelected", Q_ARG(int, 0));
    else if (step == QLatin1String("authorize"))
        QMetaObject::invokeMethod(model, "requestPermission");
}

} // namespace

std::optional<OpenOnStart> parseOpenOnStart(const QString &value)
{
    const QString name = value.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon: "page:a:b" gives "a:b", and "config" alone gives an
    // empty step.
    const QString step = value.section(QLatin1Char(':'), 1);
    if (name == QLatin1String("page"))
        return step.isEmpty() ? std::nullopt : std::optional<OpenOnStart>(OpenOnStart{QUrl(), QString(), step});
    const QString file = name == QLatin1String("config")      ? QStringLiteral("ConfigView.qml")
                         : name == QLatin1String("network")   ? QStringLiteral("NetworkPage.qml")
                         : name == QLatin1String("dns")       ? QStringLiteral("DnsPage.qml")
                         : name == QLatin1String("on-demand") ? QStringLiteral("OnDemandView.qml")
                                                              : QString();
    if (file.isEmpty())
        return std::nullopt;
    return OpenOnStart{QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Config/") + file), step};
}

void scheduleOpenOnStart(const OpenOnStart &open, int delayMs)
{
    QTimer::singleShot(delayMs, [open]() {
        // Looked up when the timer fires, so the host need not exist yet when the opening is
        // scheduled.
        QPointer<OverlayHost> host = OverlayHost::rootHost();
        if (!host)
            return;
        if (!open.opener.isEmpty()) {
            PageOpeners::open(open.opener, host);
            return;
        }
        if (host->isMobileView())
            host->push(open.page);
        else
            host->openExtend(open.page, {}, kOpenPageWidth, false);
        if (!open.step.isEmpty())
            QTimer::singleShot(kOpenStepDelayMs, host, [host, step = open.step]() {
                if (host)
                    takeOpenStep(host, step);
            });
    });
}
