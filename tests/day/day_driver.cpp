/*
 * Plays a person at the window: looks items up by name, sends them clicks and keys, and waits for
 * the result. The waits share one pattern: test the condition, note any toast or snack bar, give
 * up if the time is over, otherwise run the event loop and test again. All of this happens on the
 * calling thread, so the window moves on just while pump() runs. A wait that runs out throws
 * DayFailure through failNoting(), which adds the last notice seen.
 */
#include "day_driver.h"

#include "app/ui_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPollMs = 20;

// Handles pending events for at most kPollMs and returns sooner when none are left, so a waiting
// loop tests its condition often.
void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs); }

// The texts of the item and the shown items below it.
void collectTexts(const QQuickItem *item, QStringList &out)
{
    // A hidden item ends the walk here, so its children are left out too.
    if (!UiSteps::shownOnScreen(item))
        return;
    // An item without a text property gives an invalid QVariant, which is how plain containers are
    // passed over while their children are still visited.
    const QVariant text = item->property("text");
    if (text.isValid() && text.canConvert<QString>()) {
        const QString value = text.toString().trimmed();
        if (!value.isEmpty())
            out << value;
    }
    for (const QQuickItem *child : item->childItems())
        collectTexts(child, out);
}

} // namespace

void DayDriver::fail(const QString &message) { throw DayFailure{message}; }

void DayDriver::noteNotices() const
{
    // The snack bar is looked at last, so its text wins when both are shown. An empty text does
    // not replace an earlier notice, which stays until a newer one is seen and may therefore come
    // from an earlier step.
    for (const char *name : {"toastCard", "snackBar"})
        if (QQuickItem *item = find(QString::fromLatin1(name)))
            if (const QString text = textOf(item); !text.isEmpty())
                m_lastNotice = text;
}

void DayDriver::failNoting(const QString &message) const
{
    fail(m_lastNotice.isEmpty() ? message : message + QStringLiteral(" (the window last said: \"%1\")").arg(m_lastNotice));
}

void DayDriver::settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        pump();
}

void DayDriver::settleQuiet(int ms, int quietMs) const
{
    QDeadlineTimer deadline(ms);
    // The render loop may swap on a thread of its own: the restart is queued
    // to this one then, and may come after the wait (hence shared).
    const auto sinceFrame = std::make_shared<QElapsedTimer>();
    sinceFrame->start();
    const QMetaObject::Connection drawn =
        QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [sinceFrame]() { sinceFrame->restart(); });
    // The clock starts with the call, so a window that draws nothing returns after about quietMs,
    // and each frame starts that span again. With ms = 1000 and a last frame at 400, the default
    // of 250 ends the wait near 650.
    while (!deadline.hasExpired() && sinceFrame->elapsed() < quietMs)
        pump();
    QObject::disconnect(drawn);
}

QQuickItem *DayDriver::find(const QString &name) const
{
    return UiSteps::findShown(m_window->contentItem(), name);
}

QQuickItem *DayDriver::waitFor(const QString &name, int ms) const
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // The lookup comes before the deadline test, so an item already on screen is found even
        // with ms = 0.
        if (QQuickItem *item = find(name))
            return item;
        noteNotices();
        if (deadline.hasExpired())
            failNoting(QStringLiteral("\"%1\" was not shown within %2 ms").arg(name).arg(ms));
        pump();
    }
}

void DayDriver::waitGone(const QString &name, int ms) const
{
    // An item that was never shown counts as gone, so this returns at once; wait for it to appear
    // first if that matters.
    waitUntil([&]() { return find(name) == nullptr; }, QStringLiteral("\"%1\" to go away").arg(name), ms);
}

void DayDriver::tap(const QString &name, int ms) const
{
    QQuickItem *item = waitFor(name, ms);
    // This second wait has the full ms again, so a tap can take up to twice ms before it fails.
    if (!item->isEnabled())
        waitUntil([&]() { return find(name) && find(name)->isEnabled(); }, QStringLiteral("\"%1\" to be enabled").arg(name), ms);
    // Looked up again because the wait runs events, and the window may have replaced the item
    // meanwhile. No events run between the last check and this line, so the item is still there.
    item = find(name);
    UiSteps::click(m_window, UiSteps::tapPoint(item));
    pump();
}

void DayDriver::tapUntilShown(const QString &name, const QString &then, int tries) const
{
    // Nothing is tapped if the target is already shown. A further try needs the tapped item on
    // screen again, or tap() itself fails.
    for (int attempt = 0; attempt < tries && !find(then); ++attempt) {
        tap(name);
        QDeadlineTimer shown(3000);
        while (!shown.hasExpired() && !find(then))
            pump();
    }
    // Returns at once on success; after the last try it gives the target one more full wait and
    // reports the failure.
    waitFor(then);
}

void DayDriver::type(const QString &name, const QString &text, int ms) const
{
    QQuickItem *item = waitFor(name, ms);
    item->forceActiveFocus();
    pump();
    // What a person does to replace a field's text: select all, delete.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    // The keys go straight to the item, not through the window. Without select all and delete, the
    // new text would be added to the old one.
    QGuiApplication::sendEvent(item, &selectAll);
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QGuiApplication::sendEvent(item, &erase);
    UiSteps::typeInto(item, text);
    pump();
}

void DayDriver::scrollTo(const QString &name, int ms) const
{
    UiSteps::scrollIntoView(waitFor(name, ms));
    pump();
}

void DayDriver::pressKey(int key, int modifiers) const
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    // Sent to the window, which passes the key on to the item that has the focus.
    QGuiApplication::sendEvent(m_window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
    QGuiApplication::sendEvent(m_window, &release);
    pump();
}

QString DayDriver::textOf(QQuickItem *item) const
{
    QStringList texts;
    if (item)
        collectTexts(item, texts);
    return texts.join(QLatin1Char(' '));
}

QString DayDriver::waitText(const QString &name, const std::function<bool(const QString &)> &pred, const QString &expected,
                            int ms) const
{
    QDeadlineTimer deadline(ms);
    QString last;
    for (;;) {
        if (QQuickItem *item = find(name)) {
            // Kept outside the loop so that a failure can quote the last text even if the item has
            // vanished since; it stays empty if the item was never found.
            last = textOf(item);
            if (pred(last))
                return last;
        }
        noteNotices();
        if (deadline.hasExpired())
            failNoting(QStringLiteral("\"%1\" never showed %2 within %3 ms; it showed \"%4\"").arg(name, expected).arg(ms).arg(last));
        pump();
    }
}

QStringList DayDriver::shownTexts() const
{
    QStringList texts;
    collectTexts(m_window->contentItem(), texts);
    return texts;
}

// The texts are joined with single spaces, so a needle can match across neighbouring items: "Save"
// followed by "All" contains "Save All".
bool DayDriver::shownTextContains(const QString &needle) const { return textOf(m_window->contentItem()).contains(needle); }

void DayDriver::waitShownText(const QString &needle, int ms) const
{
    waitUntil([&]() { return shownTextContains(needle); }, QStringLiteral("the window to show \"%1\"").arg(needle), ms);
}

void DayDriver::waitUntil(const std::function<bool()> &pred, const QString &what, int ms) const
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        noteNotices();
        if (deadline.hasExpired())
            failNoting(QStringLiteral("waited %1 ms for %2").arg(ms).arg(what));
        pump();
    }
}

QStringList DayDriver::shownItems() const
{
    QStringList lines;
    // A std::function because the walk calls itself. Depth grows under named items alone, so
    // unnamed layers add no indentation.
    std::function<void(QQuickItem *, int)> walk = [&](QQuickItem *item, int depth) {
        if (!UiSteps::shownOnScreen(item))
            return;
        if (!item->objectName().isEmpty()) {
            QString text = textOf(item);
            // 77 characters and three dots make 80. A named container repeats the text of the
            // items below it, so long lines are common without this cut.
            if (text.size() > 80)
                text = text.left(77) + QStringLiteral("...");
            lines << QString(depth, QLatin1Char(' ')) + item->objectName() + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
        }
        for (QQuickItem *child : item->childItems())
            walk(child, depth + (item->objectName().isEmpty() ? 0 : 1));
    };
    walk(m_window->contentItem(), 0);
    return lines;
}

// The picture format follows from the file extension in path; false means that nothing was saved.
bool DayDriver::savePicture(const QString &path) const { return m_window->grabWindow().save(path); }
