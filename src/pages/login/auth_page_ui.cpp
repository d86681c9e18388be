/*
 * Decides the sign-in pages' colours, error texts and field values, and exposes them to QML. Free
 * functions hold the rules, and AuthKit mostly forwards to them, adding the stored seed colour and
 * the backdrop provider. Pending errors come from a replaceable source function that is called
 * anew at each read. When that source is replaced or a change is announced, AuthKit emits a
 * signal, and each AuthBannerDetail rebuilds its detail and reports only real differences.
 */
#include "pages/login/auth_page_ui.h"
#include "pages/login/auth_backdrop.h"

#include "foundation/errors.h"
#include "l10n/l10n.h"

#include <QFontMetricsF>
#include <QQmlEngine>

#include <cmath>
#include <typeinfo>

namespace AuthPageColors {

namespace {

// Undoes the sRGB gamma curve, because the luminance weights apply to linear light: nearly black
// values are divided, the rest follow the power curve.
double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) + 0.0722 * linearChannel(rgb.blueF());
}

QColor headerBackground(const QColor &seed, bool dark)
{
    const QColor hsl = seed.toHsl();
    // Qt reports hue -1 for greys, which becomes 0 (red). With the saturation floor below, a grey
    // seed therefore gives a dark red header.
    const double hue = hsl.hslHueF() < 0 ? 0.0 : double(hsl.hslHueF());
    const double saturation = std::max(double(hsl.hslSaturationF()), 0.55);
    double lightness = dark ? 0.22 : 0.26;
    QColor out = QColor::fromHslF(float(hue), float(saturation), float(lightness));
    // Pure yellow at lightness 0.26 has luminance of about 0.216, so one step to 0.23 brings it to
    // about 0.166 and the loop ends. The lightness bound is tested before the step, so the result
    // may land slightly below 0.12.
    while (relativeLuminance(out) > 0.18 && lightness > 0.12) {
        lightness -= 0.03;
        out = QColor::fromHslF(float(hue), float(saturation), float(lightness));
    }
    return out.toRgb();
}

bool needsLightForeground(const QColor &color) { return relativeLuminance(color) < 0.45; }

QColor resolveSeedColor(const QColor &primary, std::optional<qint64> seedArgb)
{
    if (!seedArgb)
        return primary;
    // The cast keeps the low 32 bits as ARGB, and fromRgba keeps their alpha, which the plain
    // QColor(QRgb) constructor would ignore.
    return QColor::fromRgba(QRgb(quint32(*seedArgb)));
}

QColor mobileForeground(const QColor &header, const QColor &primary)
{
    return needsLightForeground(header) ? QColor(Qt::white) : primary;
}

} // namespace AuthPageColors

namespace {

QString panelErrorTextForm(const std::exception_ptr &error)
{
    if (!error)
        return QString();
    // An exception_ptr can't be inspected directly, so it is rethrown to find its type. Anything
    // that is neither an AppException nor a std::exception yields empty text, which
    // formatPanelErrorText() turns into the retry message.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

bool isPanelTechnicalParseErrorText(const QString &text)
{
    return text.contains(QLatin1String("is not a subtype of type")) || text.contains(QLatin1String("type cast")) ||
           text.contains(QLatin1String("FormatException"));
}

bool isPanelTechnicalParseError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const nlohmann::json::type_error &) {
        return true;
    } catch (const nlohmann::json::parse_error &) {
        return true;
    } catch (const std::bad_cast &) {
        // Other exceptions are swallowed here, and their text decides below.
        return true;
    } catch (...) {
    }
    return isPanelTechnicalParseErrorText(panelErrorTextForm(error));
}

QString formatPanelErrorText(const QString &raw)
{
    const auto &l10n = appLocalizations();
    // Tested before the prefixes are removed: "FormatException: bad" would become "Formatbad" and
    // no longer match.
    if (isPanelTechnicalParseErrorText(raw))
        return l10n.panelResponseFormatError();
    QString text = raw;
    // Removes every occurrence, not just a leading one: "Exception: Wrong password" becomes "Wrong
    // password", and a bare "Exception: " becomes empty and gets the fallback.
    text.remove(QStringLiteral("Exception: "));
    text.remove(QStringLiteral("Instance of "));
    text = text.trimmed();
    if (text.isEmpty())
        return l10n.loginFailedRetry();
    if (isPanelTechnicalParseErrorText(text))
        return l10n.panelResponseFormatError();
    return text;
}

QString formatPanelError(const std::exception_ptr &error)
{
    if (isPanelTechnicalParseError(error))
        return appLocalizations().panelResponseFormatError();
    return formatPanelErrorText(panelErrorTextForm(error));
}

StatusText panelErrorStatus(std::exception_ptr error)
{
    // The lambda holds the exception alive and formats it at each read, so the wording follows a
    // language switch.
    return StatusText([error = std::move(error)](const AppLocalizations &) { return formatPanelError(error); });
}

namespace AuthErrors {

QString iconForCode(const std::optional<QString> &code)
{
    if (code == QLatin1String("CONFIG_ERROR"))
        return QStringLiteral("settings_suggest");
    if (code == QLatin1String("API_HOST_ERROR"))
        return QStringLiteral("cloud_off");
    return QStringLiteral("error_outline");
}

ErrorDetail detailFor(const std::optional<QString> &code, const std::optional<QString> &configDetail,
                      const std::optional<QString> &hostDetail)
{
    const auto &l10n = appLocalizations();
    ErrorDetail out;
    out.icon = iconForCode(code);
    if (code == QLatin1String("CONFIG_ERROR")) {
        out.title = l10n.cannotGetConfig();
        out.detail = configDetail.value_or(QString());
    } else if (code == QLatin1String("API_HOST_ERROR")) {
        out.title = l10n.cannotConnectApiHost();
        out.detail = hostDetail.value_or(QString());
    } else {
        out.title = l10n.cannotGetConfigError();
        // With no code or an unknown one, a present configDetail wins even if it is empty;
        // hostDetail is used only when configDetail is absent.
        out.detail = configDetail ? *configDetail : hostDetail.value_or(QString());
    }
    out.detail = out.detail.trimmed();
    return out;
}

} // namespace AuthErrors

namespace AuthFields {

QString usernamePart(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at < 0 ? text : text.left(at);
}

QString resolvedEmail(const QString &text, const QString &suffix)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return trimmed + suffix;
}

QString initialSuffix(const QStringList &suffixes, const QString &initial)
{
    if (!initial.isEmpty() && suffixes.contains(initial))
        return initial;
    return suffixes.isEmpty() ? QString() : suffixes.first();
}

double suffixSlotWidth(const QStringList &suffixes, const QFont &font)
{
    if (suffixes.isEmpty())
        return 96;
    QFont sized = font;
    // The size is fixed at 15 pixels whatever the given font says; its family and weight still
    // affect the width.
    sized.setPixelSize(15);
    const QFontMetricsF metrics(sized);
    double widest = 0;
    for (const QString &suffix : suffixes)
        widest = std::max(widest, metrics.horizontalAdvance(suffix));
    return widest + 34;
}

std::optional<QString> passwordError(const QString &value, int minLength, const QString &emptyMessage)
{
    const auto &l10n = appLocalizations();
    if (value.isEmpty())
        return emptyMessage.isEmpty() ? l10n.pleaseInputPassword() : emptyMessage;
    // A minLength of zero or less turns the length check off. size() counts UTF-16 units, so a
    // character outside the basic plane counts as two.
    if (minLength > 0 && value.size() < minLength)
        return l10n.passwordInputMustBeAtLeast8Characters();
    return std::nullopt;
}

} // namespace AuthFields

namespace {

// Empty until a source is set, so readers test it first and otherwise use a PendingError with no
// values.
std::function<AuthKit::PendingError()> &pendingErrorSource()
{
    static std::function<AuthKit::PendingError()> source;
    return source;
}

} // namespace

AuthKit *AuthKit::instance()
{
    static AuthKit *kit = new AuthKit();
    return kit;
}

AuthKit *AuthKit::create(QQmlEngine *engine, QJSEngine *)
{
    // The kit is shared by all engines, so none may delete it. The image provider below is the
    // opposite: each engine takes ownership of its own, hence a new one per engine.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    // Every engine that shows a sign-in page can draw its backdrop.
    if (engine && !engine->imageProvider(QLatin1String(AuthBackdrop::kProviderId)))
        engine->addImageProvider(QLatin1String(AuthBackdrop::kProviderId), new AuthBackdropProvider);
    return instance();
}

QUrl AuthKit::backdropSource() const
{
    return QUrl(QStringLiteral("image://%1/picture").arg(QLatin1String(AuthBackdrop::kProviderId)));
}

QSize AuthKit::backdropSize(double width, double height, double devicePixelRatio) const
{
    return AuthBackdrop::drawnSize(QSizeF(width, height), devicePixelRatio);
}

// An invalid QVariant reads as undefined in QML, which tells "no seed" apart from a seed of 0.
QVariant AuthKit::seed() const { return m_seed ? QVariant(*m_seed) : QVariant(); }

void AuthKit::setSeed(std::optional<qint64> argb)
{
    if (argb == m_seed)
        return;
    m_seed = argb;
    emit seedChanged();
}

QColor AuthKit::headerColor(const QColor &primary, bool dark) const
{
    // A QML binding does not track m_seed through this call; it must also read the seed property
    // to be evaluated again on seedChanged.
    return AuthPageColors::headerBackground(AuthPageColors::resolveSeedColor(primary, m_seed), dark);
}

bool AuthKit::needsLightForeground(const QColor &color) const { return AuthPageColors::needsLightForeground(color); }

QColor AuthKit::mobileForeground(const QColor &header, const QColor &primary) const
{
    return AuthPageColors::mobileForeground(header, primary);
}

QVariantMap AuthKit::configErrorDetail() const
{
    PendingError pending;
    if (pendingErrorSource())
        pending = pendingErrorSource()();
    const AuthErrors::ErrorDetail detail = AuthErrors::detailFor(pending.code, pending.configDetail, pending.hostDetail);
    return {{QStringLiteral("title"), detail.title}, {QStringLiteral("icon"), detail.icon}, {QStringLiteral("detail"), detail.detail}};
}

QString AuthKit::icon(const QString &name) const { return QStringLiteral("qrc:/qt/qml/Dravik/Login/icons/%1.svg").arg(name); }

void AuthKit::setPendingErrorSource(std::function<PendingError()> source)
{
    pendingErrorSource() = std::move(source);
    // Comes after the assignment, because banners call the source again while this signal is
    // delivered.
    notifyPendingErrorChanged();
}

void AuthKit::notifyPendingErrorChanged() { emit instance()->pendingErrorChanged(); }

AuthBannerDetail::AuthBannerDetail(QObject *parent) : QObject(parent)
{
    // With this as the receiver, Qt drops the connection when the banner is destroyed, though the
    // kit lives on.
    connect(AuthKit::instance(), &AuthKit::pendingErrorChanged, this, &AuthBannerDetail::refresh);
}

void AuthBannerDetail::setMessage(const QString &message)
{
    // Compared before the assignment but announced after refresh(), so messageChanged handlers
    // already see the matching detail.
    const bool same = message == m_message;
    m_message = message;
    // The same text after another failure may come with another detail.
    refresh();
    if (!same)
        emit messageChanged();
}

void AuthBannerDetail::setConfigDetails(bool on)
{
    if (on == m_configDetails)
        return;
    m_configDetails = on;
    refresh();
    emit configDetailsChanged();
}

void AuthBannerDetail::refresh()
{
    AuthErrors::ErrorDetail next;
    // Without the flag or a message, next stays empty, which clears a detail shown earlier.
    if (m_configDetails && !m_message.isEmpty()) {
        AuthKit::PendingError pending;
        if (pendingErrorSource())
            pending = pendingErrorSource()();
        next = AuthErrors::detailFor(pending.code, pending.configDetail, pending.hostDetail);
    }
    // One signal serves title, icon, detail and hasDetail, so it is sent only if one of the stored
    // texts differs.
    if (next.title == m_detail.title && next.icon == m_detail.icon && next.detail == m_detail.detail)
        return;
    m_detail = next;
    emit detailChanged();
}
