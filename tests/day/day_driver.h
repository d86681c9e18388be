#pragma once
// Drives the real window as a person does: items found by objectName (the
// shown one on top), clicks, typing, keys, and bounded waits for what is
// shown. A failed expectation throws DayFailure; the day catches it, saves a
// picture of the window and names the step.

#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

struct DayFailure {
    QString message;
};

class DayDriver {
public:
    explicit DayDriver(QQuickWindow *window) : m_window(window) {}

    QQuickWindow *window() const { return m_window; }

    // The shown item of that name ("NAME@N": the N-th shown one), or null.
    QQuickItem *find(const QString &name) const;
    // Waits until the item is shown; fails with what was shown instead.
    QQuickItem *waitFor(const QString &name, int ms = 15000) const;
    // Waits until the item is gone from the screen.
    void waitGone(const QString &name, int ms = 15000) const;
    void tap(const QString &name, int ms = 15000) const;
    // Taps name until then is shown (a tap that lands while the window is
    // still settling, a closing page's scrim or a rebuilt row, is lost: a
    // person taps again), at most tries times, 3 s apart.
    void tapUntilShown(const QString &name, const QString &then, int tries = 4) const;
    // Focuses the field, clears it (select all, delete) and types text.
    void type(const QString &name, const QString &text, int ms = 15000) const;
    // Scrolls the nearest scrolling view so the item is in sight.
    void scrollTo(const QString &name, int ms = 15000) const;
    void pressKey(int key, int modifiers = 0) const;

    // The texts shown in the item and below it, in paint order.
    QString textOf(QQuickItem *item) const;
    QString textOf(const QString &name, int ms = 15000) const { return textOf(waitFor(name, ms)); }
    // Waits until the item's text satisfies pred; fails with the last text.
    QString waitText(const QString &name, const std::function<bool(const QString &)> &pred, const QString &expected,
                     int ms = 15000) const;
    // Waits until some shown text in the window contains needle.
    void waitShownText(const QString &needle, int ms = 15000) const;
    bool shownTextContains(const QString &needle) const;
    // Every text shown in the window, one entry per item.
    QStringList shownTexts() const;

    // Waits for a condition outside the window (a file, a server's record).
    void waitUntil(const std::function<bool()> &pred, const QString &what, int ms = 15000) const;
    // Runs the event loop for ms (to let a just-made change settle).
    static void settle(int ms);
    // The same, ended early once the window has drawn no frame for quietMs:
    // whatever the change brings (a page built, rows arrived, texts
    // retranslated) redraws the window, so a window that stays undrawn has
    // settled. At most ms, as settle(ms).
    void settleQuiet(int ms, int quietMs = 250) const;

    // Named items shown right now, one per line with their text (the
    // failure report).
    QStringList shownItems() const;
    bool savePicture(const QString &path) const;

    [[noreturn]] static void fail(const QString &message);

    // The last toast or snack-bar text the waits saw (they go after a few
    // seconds; a failure quotes it).
    QString lastNotice() const { return m_lastNotice; }

private:
    void noteNotices() const;
    [[noreturn]] void failNoting(const QString &message) const;

    QQuickWindow *m_window;
    mutable QString m_lastNotice;
};
