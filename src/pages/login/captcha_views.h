#pragma once
// The web checks' pages and their bridge. Each page is one HTML text that
// loads the provider's client script and hands the token to the host through
// the web channel object "bridge" (callHandler(name, args)): "recaptchaToken"
// for both reCAPTCHA pages, "cfToken" for Turnstile.
//
// A site key is used only when it has the form of real keys
// (PanelCaptcha::isUsableSiteKey); a builder given any other key builds
// nothing, so the views show nothing and the dialogs give none. Values go
// into script as JSON string literals ("<", ">", "&", U+2028 and U+2029
// escaped as well), percent-encoded into the "render" query and HTML-escaped
// into attributes.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The providers' client script addresses, from the shipped settings file
// ("recaptchaScriptUrl", "turnstileScriptUrl"); the published addresses when
// the file has none.
struct CaptchaScriptSettings {
    QString recaptchaScript;
    QString turnstileScript;
    // Tests: the base address of the pages (else the panel's origin).
    QUrl baseUrl;
    static CaptchaScriptSettings fromAppSecrets();
};

namespace CaptchaHtml {

inline const QString kRecaptchaHandler = QStringLiteral("recaptchaToken");
inline const QString kTurnstileHandler = QStringLiteral("cfToken");

// A JSON string literal safe inside a <script> element.
QString scriptLiteral(const QString &value);
QString htmlAttribute(const QString &value);

std::optional<QString> panelRecaptchaV2Html(const QString &siteKey, const CaptchaScriptSettings &settings);
std::optional<QString> panelRecaptchaV3Html(const QString &siteKey, const QString &action, const CaptchaScriptSettings &settings);
std::optional<QString> ppanelTurnstileHtml(const QString &siteKey, const CaptchaScriptSettings &settings);

// The token of a handler call: the text form of the first argument; none
// when absent or empty.
std::optional<QString> tokenFromArgs(const QVariantList &args);

} // namespace CaptchaHtml

// The object the pages call through the web channel. Emits token() for each
// non-empty token of the handler it serves.
class CaptchaBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "recaptchaToken" or "cfToken"; calls of other names are ignored.
    Q_PROPERTY(QString handler MEMBER m_handler NOTIFY handlerChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE void callHandler(const QString &name, const QVariantList &args);

signals:
    void token(const QString &token);
    void handlerChanged();

private:
    QString m_handler;
};

// "CaptchaPages" in QML: the pages for the views.
class CaptchaPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // "" when the key is not usable.
    Q_INVOKABLE QString recaptchaV2(const QString &siteKey) const;
    Q_INVOKABLE QString recaptchaV3(const QString &siteKey) const;
    Q_INVOKABLE QString turnstile(const QString &siteKey) const;
    Q_INVOKABLE bool usable(const QString &siteKey) const;
    Q_INVOKABLE QString trimmed(const QString &siteKey) const { return siteKey.trimmed(); }
    // The address the pages are loaded under: the panel's origin in use,
    // else the origin of the Turnstile script.
    Q_INVOKABLE QUrl baseUrl() const;
    // The inline check's web view file, once the web engine is loaded (empty
    // when it cannot be): the sign-in pages load it by address when a check
    // is shown, so compiling them does not load the engine.
    Q_INVOKABLE QUrl webViewSource() const;

    // Tests point the pages at the local stubs.
    static void setSettings(CaptchaScriptSettings settings);
    static CaptchaScriptSettings settings();
};

// The dialogs: none at once for an unusable key (nothing shown), else the
// token the page hands over, none when cancelled. context finds the navigator.
QCoro::Task<std::optional<QString>> showPpanelTurnstileDialog(QObject *context, QString siteKey);
QCoro::Task<std::optional<QString>> showPanelRecaptchaV3Dialog(QObject *context, QString siteKey);

// "CaptchaPicture" in QML: the captcha image decoded from its bytes, covering
// the item.
class CaptchaPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY bytesChanged)
public:
    explicit CaptchaPicture(QQuickItem *parent = nullptr);
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    bool hasImage() const { return !m_image.isNull(); }
    void paint(QPainter *painter) override;

signals:
    void bytesChanged();

private:
    QByteArray m_bytes;
    QImage m_image;
};
