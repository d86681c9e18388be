/*
 * Turns the command line into a ViewOptions, starting from its defaults. Each argument is split
 * into name and value and matched against the known switches; one that fails to match or parse
 * goes to rejected and leaves the options untouched. When a switch is repeated, the last accepted
 * value wins.
 */
#include "widgets/view_options.h"

namespace {

// Accepts whole numbers from 200 to 10000, both included; "199", "12px" and empty text give
// nullopt.
std::optional<int> size(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 200 && value <= 10000 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

ViewOptions parseViewOptions(const QStringList &arguments)
{
    ViewOptions out;
    // Starts at 1 because argument 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Only the first "=" splits, so --screenshot=a=b.png keeps the value "a=b.png".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        bool ok = true;
        if (name == QLatin1String("--screenshot") && !value.isEmpty()) {
            out.screenshot = value;
        } else if (name == QLatin1String("--open") && !value.isEmpty()) {
            out.open = value;
        } else if (name == QLatin1String("--page") && !value.isEmpty()) {
            out.page = value;
        } else if (name == QLatin1String("--theme")) {
            const auto mode = enumFromName<ThemeMode>(value);
            ok = mode.has_value();
            if (ok)
                out.theme = *mode;
        } else if (name == QLatin1String("--width") || name == QLatin1String("--height")) {
            const auto n = size(value);
            ok = n.has_value();
            if (ok)
                (name == QLatin1String("--width") ? out.width : out.height) = *n;
        } else if (name == QLatin1String("--lang") && !value.isEmpty()) {
            out.language = value;
        } else if (name == QLatin1String("--steps") && !value.isEmpty()) {
            // Empty parts are dropped: "back,,wait:50" gives two steps.
            out.steps = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (arg == QLatin1String("--reduced-motion")) {
            // Compared as the whole argument, so --reduced-motion=1 is rejected.
            out.reducedMotion = true;
        } else {
            ok = false;
        }
        if (!ok)
            out.rejected.append(arg);
    }
    return out;
}
