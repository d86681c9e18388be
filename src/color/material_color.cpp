/*
 * Runs the script colour library in one QJSEngine per thread and converts its answers to Qt and
 * C++ types. A seeded scheme is looked for among the built-in ones, then in the thread's
 * remembered ones, and only then computed by the script. The other conversions go to the script
 * each time. Failures are logged and kept as text in the thread's Library, while callers get a
 * usable substitute value instead of an error.
 */
#include "color/material_color.h"

#include "color/builtin_schemes.h"
#include "color/hct_solver.h"
#include "foundation/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QThread>

#include <map>
#include <memory>
#include <tuple>

namespace MaterialColor {
namespace {

// A limit per thread, since each Library has its own map.
constexpr int kRememberedSchemes = 64;

// The native HCT solver as the script sees it.
class NativeHct : public QObject {
    Q_OBJECT
public:
    // All zero until the Library constructor has evaluated the bundle and copied the values in, so
    // solve and camHue must not be relied on before that.
    HctViewing viewing;
    // Returns a double because script numbers are doubles, which hold every 32-bit colour exactly:
    // 0xFF777777 arrives as 4286019447 and not as a negative int.
    Q_INVOKABLE double solve(double hue, double chroma, double tone) const
    {
        return solveHctToArgb(viewing, hue, chroma, tone);
    }
    // The hue of a colour; its chroma is kept for lastChroma().
    Q_INVOKABLE double camHue(double argb)
    {
        // argb has to lie between 0 and 0xFFFFFFFF, as C++ does not define the conversion of a
        // negative double to quint32.
        m_last = camHueChroma(viewing, quint32(argb));
        return m_last.hue;
    }
    // Belongs to the latest camHue call, so the script must read it before asking for another
    // colour.
    Q_INVOKABLE double lastChroma() const { return m_last.chroma; }

private:
    CamHueChroma m_last;
};

// The engine of one thread with the bundle loaded, and its recent schemes.
struct Library {
    // Declared first so that it is destroyed last, after the script values below that belong to
    // it.
    QJSEngine engine;
    NativeHct native;
    QJSValue api;
    QJSValue roleNames;
    QString error;
    // Keys hold the seed with full alpha. No lock is needed, as only the owning thread reaches its
    // Library.
    std::map<std::tuple<QRgb, Brightness, DynamicSchemeVariant>, SchemeColors> recent;

    // Order matters: the native object is registered before the bundle is evaluated, and the
    // viewing conditions can be read only afterwards. Each early return leaves api undefined,
    // which turns later calls into fallbacks.
    Library()
    {
        QFile file(QStringLiteral(":/material-color/material_color.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("the colour library is missing from the resources"));
            return;
        }
        engine.globalObject().setProperty(QStringLiteral("dravikNative"), engine.newQObject(&native));
        // native is a member without a QObject parent, so by default the script's garbage
        // collector would own it and could delete it.
        QJSEngine::setObjectOwnership(&native, QJSEngine::CppOwnership);
        const QJSValue loaded = engine.evaluate(QString::fromUtf8(file.readAll()), file.fileName());
        if (loaded.isError()) {
            fail(loaded.toString());
            return;
        }
        api = engine.globalObject().property(QStringLiteral("dravikColor"));
        const QJSValue vc = api.property(QStringLiteral("viewing"));
        auto number = [&vc](const char *name) { return vc.property(QString::fromLatin1(name)).toNumber(); };
        // The values are assigned by position and must follow the field order of HctViewing. rgbD,
        // fl and fLRoot are filled in below.
        native.viewing = {number("n"), number("aw"), number("nbb"), number("ncb"), number("c"), number("nc"), number("z")};
        const QJSValue rgbD = vc.property(QStringLiteral("rgbD"));
        for (quint32 i = 0; i < 3; ++i)
            native.viewing.rgbD[i] = rgbD.property(i).toNumber();
        native.viewing.fl = number("fl");
        native.viewing.fLRoot = number("fLRoot");
        // Written as a negation so that NaN, which a missing property yields, is caught as well as
        // zero. camHueChroma divides by aw.
        if (!(native.viewing.aw > 0)) {
            fail(QStringLiteral("the colour library gave no viewing conditions"));
            api = QJSValue();
            return;
        }
        // Built once and passed with each scheme request; the colours come back in this order.
        roleNames = engine.newArray(kColorRoleCount);
        for (quint32 i = 0; i < kColorRoleCount; ++i)
            roleNames.setProperty(i, QString::fromLatin1(kColorRoleLibraryNames[i]));
    }

    void fail(const QString &text)
    {
        // A failure that repeats with the same text is logged only the first time.
        if (error != text)
            commonPrint().log(QStringLiteral("colour library failed: ") + text, LogLevel::warning);
        error = text;
    }

    // Calls fn of the bundle; an undefined value when it failed.
    QJSValue call(const char *fn, const QJSValueList &args)
    {
        // api is not an object if the constructor failed, so callers see undefined and choose
        // their substitute.
        if (!api.isObject())
            return {};
        const QJSValue result = api.property(QString::fromLatin1(fn)).callWithInstance(api, args);
        if (result.isError()) {
            fail(result.toString());
            return {};
        }
        return result;
    }
};

Library &library()
{
    // One engine per thread. The GUI thread's engine goes with the
    // application object (an engine outliving it is not safe to delete).
    static thread_local Library *current = nullptr;
    if (!current) {
        current = new Library();
        QCoreApplication *app = QCoreApplication::instance();
        QThread *thread = QThread::currentThread();
        // The cleanup depends on the thread: each lambda names the thread-local pointer of
        // whichever thread runs it, so it has to run on the one that made the engine.
        if (app && thread == app->thread()) {
            qAddPostRoutine([] {
                delete current;
                current = nullptr;
            });
        } else if (app) {
            // The QThread object usually lives in the thread that created it, so a queued call
            // would run there and see a different pointer. The direct connection runs in the
            // finishing thread itself.
            QObject::connect(
                thread, &QThread::finished, thread,
                [] {
                    delete current;
                    current = nullptr;
                },
                Qt::DirectConnection);
        }
    }
    return *current;
}

SchemeColors fallbackScheme(QRgb seed, Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    const QRgb surface = dark ? 0xFF141218u : 0xFFFEF7FFu;
    const QRgb onSurface = dark ? 0xFFE6E0E9u : 0xFF1D1B20u;
    SchemeColors out;
    out.brightness = brightness;
    // Every role starts as the surface colour, so one not named below still has a value.
    out.colors.fill(surface);
    for (ColorRole role : {ColorRole::onSurface, ColorRole::onSurfaceVariant, ColorRole::onPrimaryContainer,
                           ColorRole::onSecondaryContainer, ColorRole::onTertiaryContainer, ColorRole::onErrorContainer,
                           ColorRole::inverseSurface, ColorRole::outline})
        out[role] = onSurface;
    for (ColorRole role : {ColorRole::primary, ColorRole::secondary, ColorRole::tertiary, ColorRole::surfaceTint,
                           ColorRole::inversePrimary})
        out[role] = seed | 0xFF000000u;
    out[ColorRole::error] = 0xFFB3261Eu;
    out[ColorRole::shadow] = out[ColorRole::scrim] = 0xFF000000u;
    out[ColorRole::onPrimary] = out[ColorRole::onSecondary] = out[ColorRole::onTertiary] = out[ColorRole::onError] =
        0xFFFFFFFFu;
    return out;
}

} // namespace

// Always asks the script, passing over both the built-in and the remembered schemes.
SchemeColors computeSeededScheme(QRgb seed, Brightness brightness, DynamicSchemeVariant variant)
{
    Library &lib = library();
    const QJSValue result = lib.call("scheme", {QJSValue(static_cast<uint>(seed | 0xFF000000u)),
                                                QJSValue(brightness == Brightness::dark),
                                                QJSValue(enumName(variant)),
                                                lib.roleNames});
    // The length is checked too, since a missing element would read as 0, a transparent black.
    if (!result.isArray() || result.property(QStringLiteral("length")).toUInt() != kColorRoleCount)
        return fallbackScheme(seed, brightness);
    SchemeColors out;
    out.brightness = brightness;
    for (quint32 i = 0; i < kColorRoleCount; ++i)
        out.colors[i] = result.property(i).toUInt();
    return out;
}

SchemeColors seededScheme(QRgb seed, Brightness brightness, DynamicSchemeVariant variant)
{
    // The default colour's schemes need no script engine (start-up).
    if (std::optional<SchemeColors> builtIn = builtInScheme(seed | 0xFF000000u, brightness, variant))
        return *builtIn;
    Library &lib = library();
    // Full alpha in the key makes 0x00112233 and 0xFF112233 share one entry.
    const auto key = std::make_tuple(seed | 0xFF000000u, brightness, variant);
    if (auto it = lib.recent.find(key); it != lib.recent.end())
        return it->second;
    SchemeColors scheme = computeSeededScheme(seed, brightness, variant);
    if (!lib.error.isEmpty())
        return scheme; // a fallback is not remembered
    // The whole map is emptied when the 65th scheme arrives. Schemes are returned by value, so
    // callers keep theirs.
    if (lib.recent.size() >= kRememberedSchemes)
        lib.recent.clear();
    lib.recent.emplace(key, scheme);
    return scheme;
}

// Opaque black stands in when the script gives no number.
QRgb hctToArgb(double hue, double chroma, double tone)
{
    const QJSValue result = library().call("hct", {QJSValue(hue), QJSValue(chroma), QJSValue(tone)});
    return result.isNumber() ? result.toUInt() : 0xFF000000u;
}

// On failure the result is a default-constructed Hct.
Hct argbToHct(QRgb color)
{
    const QJSValue result = library().call("toHct", {QJSValue(static_cast<uint>(color))});
    if (!result.isArray())
        return {};
    return Hct{result.property(0).toNumber(), result.property(1).toNumber(), result.property(2).toNumber()};
}

// On failure the design colour comes back unharmonized, but opaque.
QRgb harmonize(QRgb design, QRgb source)
{
    const QJSValue result = library().call("harmonize", {QJSValue(static_cast<uint>(design)), QJSValue(static_cast<uint>(source))});
    return result.isNumber() ? result.toUInt() : (design | 0xFF000000u);
}

// On failure the colour comes back unchanged, including its alpha.
QRgb paletteTone(QRgb color, int tone)
{
    const QJSValue result = library().call("tone", {QJSValue(static_cast<uint>(color)), QJSValue(tone)});
    return result.isNumber() ? result.toUInt() : color;
}

// Speaks only for the calling thread, and creates that thread's engine if there is none yet.
QString lastError()
{
    return library().error;
}

} // namespace MaterialColor

#include "material_color.moc"
