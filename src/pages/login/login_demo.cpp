/*
 * Plays the panel's part with fixed answers, so the sign-in page can be shown in a chosen state
 * without a network. The state name lives in one process-wide string that LoginDemo reads and
 * writes, while a panel keeps the copy it was built with and does not follow a later setState.
 * That copy decides whether the host counts as ready and which human check the page is told to ask
 * for.
 */
#include "pages/login/login_demo.h"

#include "foundation/async.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

// Returned by reference so that the static setState and any LoginDemo instance work on the same
// string, which is created on first use.
QString &loginDemoState()
{
    static QString state;
    return state;
}

QByteArray loginDemoCaptchaPicture()
{
    QImage image(208, 88, QImage::Format_ARGB32);
    image.fill(QColor(0xEE, 0xF2, 0xF7));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x90, 0xA4, 0xAE), 2));
    // For i = 4 the line runs from (160, 35) to (220, 80); its end lies past the 208 pixel width
    // and is clipped.
    for (int i = 0; i < 6; ++i)
        painter.drawLine(i * 40, 10 + (i % 3) * 25, i * 40 + 60, 80 - (i % 2) * 40);
    QFont font;
    font.setPixelSize(46);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x26, 0x32, 0x38));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("7Q4K"));
    // Painting has to end before the image is saved, as the painter holds on to it until then.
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

    // A host that is not ready sends the page's silent first load on to checkAvailability, whose
    // false answer marks the configuration as failed.
    bool isHostReady() const override { return m_state != QLatin1String("banner") && m_state != QLatin1String("detail"); }
    QCoro::Task<bool> checkAvailability(bool) override { co_return false; }
    QCoro::Task<> refreshRemoteConfigSilently() override { co_return; }
    PanelAvailabilityError availabilityError() const override
    {
        return {QStringLiteral("API_HOST_ERROR"), std::nullopt,
                QStringLiteral("3 addresses tried\nhttps://api.dravik.example: connection refused\nhttps://api2.dravik.example: timed out")};
    }
    bool hasRemoteConfig() const override { return true; }
    // The page asks for the captcha switches only when this is true, so the other states show no
    // human check.
    bool declaresSecondDialect() const override
    {
        return m_state == QLatin1String("captcha") || m_state == QLatin1String("turnstile");
    }
    QString customerServiceAddress() const override { return QStringLiteral("demo-chat"); }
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
        // No code in this class completes the promise, so the page stays in its logging-in state.
        co_await never;
        co_return Json::object();
    }
    QCoro::Task<Json> fetchEmailWhitelistConfig() override
    {
        if (m_state == QLatin1String("captcha"))
            co_return Json{{"enable_login_local_captcha", 1}, {"enable_login_turnstile", 0}};
        // Reached by the page for "turnstile" only, since declaresSecondDialect is false for the
        // states other than this one and "captcha".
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

} // namespace

QStringList LoginDemo::states()
{
    return {QStringLiteral("plain"),   QStringLiteral("banner"),        QStringLiteral("detail"),    QStringLiteral("captcha"),
            QStringLiteral("turnstile"), QStringLiteral("language-menu"), QStringLiteral("theme-menu")};
}

void LoginDemo::setState(const QString &state) { loginDemoState() = state; }
QString LoginDemo::state() const { return loginDemoState(); }

std::unique_ptr<SignInPanel> makeLoginDemoPanel(const QString &state) { return std::make_unique<LoginDemoPanel>(state); }
