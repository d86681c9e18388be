#pragma once
// The sign-in page kit's rules: the header colour derived from the seed
// colour and the foreground over it, the error texts of panel operations,
// the banner's detail, the whitelist e-mail field and the password check.
// The views (Auth*.qml) draw; every decision is here, testable without a
// window. AuthKit is the kit's face in QML.

#include "l10n/status_text.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace AuthPageColors {

// WCAG relative luminance of the colour made opaque.
double relativeLuminance(const QColor &color);
// The seed's hue with a saturation of at least 0.55 and a lightness of 0.22
// (dark) or 0.26 (light), darkened by 0.03 while the luminance is above 0.18
// and the lightness above 0.12.
QColor headerBackground(const QColor &seed, bool dark);
// True when the relative luminance is below 0.45.
bool needsLightForeground(const QColor &color);
// The seed, or the scheme's primary colour when there is none.
QColor resolveSeedColor(const QColor &primary, std::optional<qint64> seedArgb);
// White over a header that needs a light foreground, else the primary colour.
QColor mobileForeground(const QColor &header, const QColor &primary);

} // namespace AuthPageColors

// True for a response-format fault: a JSON type or parse error, a bad cast,
// or a text naming one ("is not a subtype of type", "type cast",
// "FormatException").
bool isPanelTechnicalParseError(const std::exception_ptr &error);
bool isPanelTechnicalParseErrorText(const QString &text);
// The text a sign-in view shows for a failed panel operation.
QString formatPanelError(const std::exception_ptr &error);
QString formatPanelErrorText(const QString &text);
// The same, put into words when read: the panel's own text stays as it came,
// the fallbacks read in the language of that moment.
StatusText panelErrorStatus(std::exception_ptr error);

namespace AuthErrors {

// The icon name of the banner for an availability error code:
// "settings_suggest", "cloud_off" or "error_outline".
QString iconForCode(const std::optional<QString> &code);

struct ErrorDetail {
    QString title;
    QString icon;
    // Trimmed; empty means no info button.
    QString detail;
};
// The banner's detail for the configuration service's pending error.
ErrorDetail detailFor(const std::optional<QString> &code, const std::optional<QString> &configDetail,
                      const std::optional<QString> &hostDetail);

} // namespace AuthErrors

namespace AuthFields {

// The text before the first "@" when it has one; else the text unchanged.
QString usernamePart(const QString &text);
// The trimmed text followed by the suffix; "" when the text is blank.
QString resolvedEmail(const QString &text, const QString &suffix);
// The initial suffix when it is allowed, else the first allowed one.
QString initialSuffix(const QStringList &suffixes, const QString &initial);
// 96 without suffixes; else the widest suffix in the font plus 34.
double suffixSlotWidth(const QStringList &suffixes, const QFont &font);
// The password field's message; none when valid.
std::optional<QString> passwordError(const QString &value, int minLength, const QString &emptyMessage = QString());

} // namespace AuthFields

// "AuthKit" in QML.
class AuthKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The seed colour (ARGB) when one is set; the views fall back to the
    // scheme's primary colour.
    Q_PROPERTY(QVariant seed READ seed NOTIFY seedChanged)
    // The sign-in pages' backdrop picture (see auth_backdrop.h).
    Q_PROPERTY(QUrl backdropSource READ backdropSource CONSTANT)
    // The input-method hints of an e-mail field. Read here rather than as
    // Qt.ImhEmailCharactersOnly: the sign-in page's first lookup of an
    // enumeration of the Qt namespace would build the tables of all of them
    // (about a million instructions) on the way to the first frame.
    Q_PROPERTY(int emailInputHints READ emailInputHints CONSTANT)
public:
    static AuthKit *instance();
    static AuthKit *create(class QQmlEngine *, class QJSEngine *);

    QVariant seed() const;
    void setSeed(std::optional<qint64> argb);
    QUrl backdropSource() const;
    int emailInputHints() const { return Qt::ImhEmailCharactersOnly; }
    // The size the backdrop is drawn at for a page of width x height on a
    // screen of devicePixelRatio (AuthBackdrop::drawnSize).
    Q_INVOKABLE QSize backdropSize(double width, double height, double devicePixelRatio) const;

    Q_INVOKABLE QColor headerColor(const QColor &primary, bool dark) const;
    Q_INVOKABLE bool needsLightForeground(const QColor &color) const;
    Q_INVOKABLE QColor mobileForeground(const QColor &header, const QColor &primary) const;
    Q_INVOKABLE QString usernamePart(const QString &text) const { return AuthFields::usernamePart(text); }
    Q_INVOKABLE QString resolvedEmail(const QString &text, const QString &suffix) const
    {
        return AuthFields::resolvedEmail(text, suffix);
    }
    Q_INVOKABLE QString initialSuffix(const QStringList &suffixes, const QString &initial) const
    {
        return AuthFields::initialSuffix(suffixes, initial);
    }
    Q_INVOKABLE double suffixSlotWidth(const QStringList &suffixes, const QFont &font) const
    {
        return AuthFields::suffixSlotWidth(suffixes, font);
    }
    // "" when valid.
    Q_INVOKABLE QString passwordError(const QString &value, int minLength, const QString &emptyMessage = QString()) const
    {
        return AuthFields::passwordError(value, minLength, emptyMessage).value_or(QString());
    }
    // {title, icon, detail} of the configuration service's pending error.
    Q_INVOKABLE QVariantMap configErrorDetail() const;
    // The kit's fixed tints.
    Q_INVOKABLE QColor white(double alpha = 1.0) const { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
    Q_INVOKABLE QColor black(double alpha = 1.0) const { return QColor::fromRgbF(0, 0, 0, float(alpha)); }
    // White (light) or 0xFF121214 (dark): the mobile page colour.
    Q_INVOKABLE QColor mobilePageColor(bool dark) const { return dark ? QColor(0x12, 0x12, 0x14) : QColor(Qt::white); }
    // The theme button's dot: amber for light, indigo for dark.
    Q_INVOKABLE QColor themeDotColor(const QString &mode) const
    {
        return mode == QLatin1String("light") ? QColor(0xFF, 0xC1, 0x07) : QColor(0x3F, 0x51, 0xB5);
    }
    // The icon file of an icon name.
    Q_INVOKABLE QString icon(const QString &name) const;

    // The pending availability error the banner reads (the configuration
    // service's; tests set their own).
    struct PendingError {
        std::optional<QString> code;
        std::optional<QString> configDetail;
        std::optional<QString> hostDetail;
    };
    static void setPendingErrorSource(std::function<PendingError()> source);

    // Tells the banners that the pending error may have changed.
    static void notifyPendingErrorChanged();

signals:
    void seedChanged();
    void pendingErrorChanged();

private:
    // The one instance (see AppRoutes).
    AuthKit() = default;
    std::optional<qint64> m_seed;
};

// The detail behind an error banner: read again from the configuration
// service's pending error whenever the banner's message or flag changes (a
// failed retry gives a new message), and whenever that error is replaced.
class AuthBannerDetail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool configDetails READ configDetails WRITE setConfigDetails NOTIFY configDetailsChanged)
    Q_PROPERTY(QString title READ title NOTIFY detailChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY detailChanged)
    // Trimmed; "" without the flag or without a detail.
    Q_PROPERTY(QString detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
public:
    explicit AuthBannerDetail(QObject *parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString &message);
    bool configDetails() const { return m_configDetails; }
    void setConfigDetails(bool on);
    QString title() const { return m_detail.title; }
    QString icon() const { return m_detail.icon; }
    QString detail() const { return m_detail.detail; }
    bool hasDetail() const { return !m_detail.detail.isEmpty(); }

signals:
    void messageChanged();
    void configDetailsChanged();
    void detailChanged();

private:
    void refresh();

    QString m_message;
    bool m_configDetails = false;
    AuthErrors::ErrorDetail m_detail;
};
