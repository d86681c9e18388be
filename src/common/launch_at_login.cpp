/*
 * Makes the application start at login through a desktop entry in the XDG autostart directory.
 * updateStatus compares the wanted state with isEnable and calls enable or disable only when they
 * differ. enable writes the Exec line and isEnable looks for exactly the same text, so both must
 * build it with execLine.
 */
#include "common/launch_at_login.h"

#include "foundation/brand.h"
#include "foundation/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Not owned: it must outlive its use through instance or be reset to null first.
AutoLaunch *g_autoLaunchOverride = nullptr;

// Quotes an argument of a desktop entry's Exec key: inside double quotes the
// characters " ` $ and \ take a backslash, and % is doubled.
QString quoteExecArgument(const QString &argument)
{
    QString quoted;
    for (QChar c : argument) {
        // The path /opt/a$b/50% comes out as "/opt/a\$b/50%%".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

void AutoLaunch::updateStatus(bool wanted)
{
    // An entry for another executable reads as off: wanting true overwrites it, wanting false
    // leaves it in place.
    if (isEnable() == wanted)
        return;
    const bool ok = wanted ? enable() : disable();
    if (!ok)
        commonPrint().log(QStringLiteral("launch at login could not be ") + (wanted ? QStringLiteral("enabled") : QStringLiteral("disabled")),
                          LogLevel::warning);
}

AutoLaunch &AutoLaunch::instance()
{
    if (g_autoLaunchOverride)
        return *g_autoLaunchOverride;
    // Built once, on the first call without an override; the QCoreApplication must exist by then
    // for the path to be known.
    static XdgAutoLaunch platform(XdgAutoLaunch::defaultAutostartDirectory(), QCoreApplication::applicationFilePath());
    return platform;
}

void AutoLaunch::setInstance(AutoLaunch *autoLaunch) { g_autoLaunchOverride = autoLaunch; }

XdgAutoLaunch::XdgAutoLaunch(QString autostartDir, QString executable) : m_dir(std::move(autostartDir)), m_executable(std::move(executable)) {}

QString XdgAutoLaunch::defaultAutostartDirectory()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString XdgAutoLaunch::entryPath() const { return QDir(m_dir).filePath(QLatin1String(brand::kAppName) + QStringLiteral(".desktop")); }

QString XdgAutoLaunch::execLine() const { return QStringLiteral("Exec=") + quoteExecArgument(m_executable); }

bool XdgAutoLaunch::isEnable() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An entry left by a copy of the application elsewhere does not count.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return lines.contains(execLine());
}

bool XdgAutoLaunch::enable()
{
    if (!QDir().mkpath(m_dir))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Both values go into one arg call, so a "%1" within the path is not taken as a placeholder.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n%2\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                              .arg(QLatin1String(brand::kAppName), execLine());
    file.write(entry.toUtf8());
    // The old entry is replaced only here, and an earlier failed write makes commit return false.
    return file.commit();
}

bool XdgAutoLaunch::disable()
{
    QFile file(entryPath());
    return !file.exists() || file.remove();
}
