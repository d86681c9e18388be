#pragma once
// What the store and account screens use of the application around them,
// each behind a small interface so tests hand in recording fakes
// (tests/support/panel/recording_seams.h): the window's snack bar, the
// clipboard, the platform's address opener, page navigation and the
// application core's operations. Time comes from Clock::instance().

#include "enums/enums.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// ---- snack bar ----
// primary: on the theme's primary colour; alert: white on the fixed red of
// the subscription alert (0xFFF44336).
enum class MessageTone { plain, success, error, primary, alert };

struct SnackMessage {
    static constexpr qint64 kDefaultDurationMs = 4000;
    QString text;
    qint64 durationMs = kDefaultDurationMs;
    MessageTone tone = MessageTone::plain;
    // An action button when the label is not empty.
    QString actionLabel;
    std::function<void()> action;
    // Stays until its action or the user closes it (no countdown).
    bool persistent = false;
    // Puts the texts into words again after a language change while the
    // message is up (a persistent message outlives one); none keeps them.
    std::function<void(SnackMessage &)> reword;
    // The control that raised the message (a QQuickItem): the bar is placed
    // clear of it. Without one it keeps clear of the window's last press.
    QPointer<QObject> origin;
};

// The window's snack bar: one message at a time; a new one replaces the one shown.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void show(SnackMessage message) = 0;
    virtual void hideCurrent() = 0;
};

// ---- clipboard and addresses ----
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // False when the platform refused the text.
    virtual bool setText(const QString &text) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the platform; false when nothing could open it.
    virtual bool open(const QUrl &url) = 0;
};

// ---- navigation ----
class PanelNavigator {
public:
    virtual ~PanelNavigator() = default;
    // NavigationAction.toPage: the home page shows that page.
    virtual void toPage(PageLabel label) = 0;
    // The root navigator has a current route (a window is shown).
    virtual bool hasCurrentContext() const = 0;
    // Pops every route above the first one of the root navigator.
    virtual void popToFirst() = 0;
};

// ---- application core ----
class AppCore {
public:
    virtual ~AppCore() = default;
    // AppController.updateTray: redraws the tray from the current state (not awaited).
    virtual void updateTray() = 0;
    // CommonPrint: one line in the application's log.
    virtual void log(const QString &line) = 0;
    // Picker.saveFile: the chosen location, none when cancelled.
    virtual std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) = 0;
};

// The seams of one run; each may be null before the shell installs it.
struct AppSeams {
    Messenger *messenger = nullptr;
    Clipboard *clipboard = nullptr;
    UrlOpener *urlOpener = nullptr;
    PanelNavigator *navigator = nullptr;
    AppCore *appCore = nullptr;
};
AppSeams &appSeams();

// ---- implementations over Qt and the application ----
class QtClipboard final : public Clipboard {
public:
    bool setText(const QString &text) override;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

// Over the page cell's writer and the root navigator's hooks.
class CallbackNavigator final : public PanelNavigator {
public:
    struct Hooks {
        std::function<void(PageLabel)> toPage;
        std::function<bool()> hasCurrentContext;
        std::function<void()> popToFirst;
    };
    explicit CallbackNavigator(Hooks hooks) : m_hooks(std::move(hooks)) {}
    void toPage(PageLabel label) override;
    bool hasCurrentContext() const override;
    void popToFirst() override;

private:
    Hooks m_hooks;
};

// Over the system action's tray update, the logger and the process-wide picker.
class CallbackAppCore final : public AppCore {
public:
    explicit CallbackAppCore(std::function<void()> updateTray) : m_updateTray(std::move(updateTray)) {}
    void updateTray() override;
    void log(const QString &line) override;
    std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) override;

private:
    std::function<void()> m_updateTray;
};
