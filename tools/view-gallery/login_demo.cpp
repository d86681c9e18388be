/*
 * Scripts the sign-in page for pictures: a panel with canned answers puts the page in the wanted
 * state, and a timed step then works the page as a user would. The state name drives both halves,
 * the panel's answers and the step taken. Startup first waits for the page item to appear in the
 * window, then calls the page or its view model by name through Qt's meta-object system.
 */
#include "view-gallery/login_demo.h"

#include "foundation/async.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

// Draws the captcha locally and returns it as PNG bytes, so the captcha state needs no server.
QByteArray loginDemoCaptchaPicture()
{
    QImage image(208, 88, QImage::Format_ARGB32);
    image.fill(QColor(0xEE, 0xF2, 0xF7));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x90, 0xA4, 0xAE), 2));
    // The lines cross the text as noise. For i = 4 the line runs from (160, 35) to (220, 80), past
    // the 208 pixel width, where it is clipped.
    for (int i = 0; i < 6; ++i)
        painter.drawLine(i * 40, 10 + (i % 3) * 25, i * 40 + 60, 80 - (i % 2) * 40);
    QFont font;
    font.setPixelSize(46);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x26, 0x32, 0x38));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("7Q4K"));
    // Drawing has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class LoginDemoPanel : public QObject, public SignInPanel {
public:
    explicit LoginDemoPanel(QString state) : m_state(std::move(state)) {}

    // Depends only on the state name, so a retry cannot make the host ready; apiBaseUrl() follows
    // the same answer.
    bool isHostReady() const override { return m_state != QLatin1String("banner") && m_state != QLatin1String("detail"); }
    QCoro::Task<bool> checkAvailability(bool) override { co_return false; }
    QCoro::Task<> refreshRemoteConfigSilently() override { co_return; }
    PanelAvailabilityError availabilityError() const override
    {
        return {QStringLiteral("API_HOST_ERROR"), std::nullopt,
                QStringLiteral("3 addresses tried\nhttps://api.dravik.example: connection refused\nhttps://api2.dravik.example: timed out")};
    }
    bool hasRemoteConfig() const override { return true; }
    bool declaresSecondDialect() const override
    {
        return m_state == QLatin1String("captcha") || m_state == QLatin1String("turnstile");
    }
    QString customerServiceAddress() const override { return QStringLiteral("demo-chat"); }
    // The callback is dropped and an empty connection returned, as this panel's configuration
    // stays the same.
    QMetaObject::Connection onRemoteConfigChanged(QObject *, std::function<void()>) override { return {}; }
    std::optional<QString> apiBaseUrl() const override
    {
        if (!isHostReady())
            return std::nullopt;
        return QStringLiteral("https://api.dravik.example/api/v1/");
    }
    QCoro::Task<Json> login(QString, QString, std::optional<QString>, std::optional<QString>, std::optional<QString>) override
    {
        // The pictures never finish a sign-in.
        const Promise<> never = m_never;
        // Nothing in this class resolves the promise, so the login stays pending and the page
        // keeps its waiting look.
        co_await never;
        co_return Json::object();
    }
    QCoro::Task<Json> fetchEmailWhitelistConfig() override
    {
        // Exactly one of the two checks is switched on: the local picture for "captcha", Turnstile
        // for the other states.
        if (m_state == QLatin1String("captcha"))
            co_return Json{{"enable_login_local_captcha", 1}, {"enable_login_turnstile", 0}};
        co_return Json{{"enable_login_local_captcha", 0}, {"enable_login_turnstile", 1}, {"turnstile_site_key", "unsolved-demo-key"}};
    }
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override
    {
        co_return CaptchaResult{QStringLiteral("demo-captcha"), loginDemoCaptchaPicture()};
    }

private:
    QString m_state;
    Promise<> m_never;
};

// Searches depth first, testing an item before its children, and returns the first match. A null
// item gives null.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// "plain" and "captcha" match no branch here: their pictures show the page as it opens.
void takeStep(QQuickItem *page, const QString &state)
{
    QObject *vm = page->property("vm").value<QObject *>();
    if (state == QLatin1String("banner") || state == QLatin1String("detail")) {
        QMetaObject::invokeMethod(vm, "retryNow");
        // The dialog opens 300 ms after the retry is called. With page as the context, the call is
        // dropped if the page goes away first.
        if (state == QLatin1String("detail"))
            QTimer::singleShot(300, page, [page]() { QMetaObject::invokeMethod(page, "openErrorDetail"); });
    } else if (state == QLatin1String("turnstile")) {
        // Both fields are filled before login is invoked, so the sign-in starts with them in
        // place.
        vm->setProperty("email", QStringLiteral("user@dravik.example"));
        vm->setProperty("password", QStringLiteral("password"));
        QMetaObject::invokeMethod(vm, "login");
    } else if (state == QLatin1String("language-menu")) {
        QMetaObject::invokeMethod(page, "openLanguageMenu");
    } else if (state == QLatin1String("theme-menu")) {
        QMetaObject::invokeMethod(page, "openThemeMenu");
    }
}

} // namespace

// The same strings are compared in LoginDemoPanel and takeStep, and the gallery forms its page
// names from them, so a renamed state must change in all of these places.
QStringList loginDemoStates()
{
    return {QStringLiteral("plain"),   QStringLiteral("banner"),        QStringLiteral("detail"),    QStringLiteral("captcha"),
            QStringLiteral("turnstile"), QStringLiteral("language-menu"), QStringLiteral("theme-menu")};
}

std::unique_ptr<SignInPanel> makeLoginDemoPanel(const QString &state) { return std::make_unique<LoginDemoPanel>(state); }

void startLoginPictureSteps(QQuickWindow *window, const QString &state)
{
    if (!window)
        return;
    // The page comes with the first route; its step follows 200 ms after it
    // appears, as a person's click would.
    auto *poll = new QTimer(window);
    poll->setInterval(50);
    // Looks every 50 ms with no time limit. The window is both parent and context, so the polling
    // ends with it.
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, state]() {
        QQuickItem *page = findItem(window->contentItem(), QStringLiteral("loginPage"));
        if (!page)
            return;
        // Stopping at the first match makes the step run once. The timer is deleted later because
        // this code runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(200, page, [page, state]() { takeStep(page, state); });
    });
    poll->start();
}
