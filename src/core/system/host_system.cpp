/*
 * Queries and changes the macOS host by running command-line tools through HostCommandRunner. init
 * and authorizeCore share one pattern: the first caller stores a Promise in a member and starts
 * detached work, callers that come meanwhile await the same Promise, and the worker resets the
 * member before completing it. authorizeCore goes from the ownership check to the digest
 * comparison and only then to adminShell, which hands osascript a shell command inside an
 * AppleScript string. Text in such a command passes two layers of quoting, shellSingleQuote for
 * the shell and appleScriptEscape for the script.
 */
#include "core/system/host_system.h"

#include "foundation/host_command_runner.h"
#include "foundation/json.h"
#include "foundation/logging.h"
#include "foundation/masking.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstdlib>

// A single-quoted shell string has no escape character, so each quote closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
QString shellSingleQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString appleScriptEscape(const QString &text)
{
    QString escaped = text;
    // Backslashes go first; the other order would double the backslash just put before a quote.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

System::System()
{
    // 0 when the host has none: the caller falls back without an exception
    // (the first one a process throws sets up the unwinder and reads the
    // program's unwind tables, at every start on a host without one).
    m_versionReader = [] {
        const int major = QOperatingSystemVersion::current().majorVersion();
        return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::MacOS && major > 0 ? major : 0;
    };
}

System &hostSystem()
{
    static System instance;
    return instance;
}

QString System::corePath() const
{
    return m_corePath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/dravikCore") : m_corePath;
}

// A result of 0 is kept like any other, since m_versionKnown and not the number marks the reading
// as done.
QCoro::Task<int> System::init()
{
    if (m_versionKnown)
        co_return m_version;
    // A local copy: a reading that ends at once has already cleared the member.
    std::optional<Promise<int>> reading = m_versionReading;
    if (!reading) {
        reading = Promise<int>();
        m_versionReading = reading;
        fireAndForget([](System *self, Promise<int> p) -> QCoro::Task<> {
            const int version = co_await self->readVersion();
            // Stored before the promise completes, so a caller resumed by it or arriving later
            // finds the version and starts no second reading.
            self->m_version = version;
            self->m_versionKnown = true;
            self->m_versionReading.reset();
            p.complete(version);
        }(this, *reading), QStringLiteral("system.init"));
    }
    const Promise<int> shared = *reading;
    co_return co_await shared;
}

QCoro::Task<int> System::readVersion()
{
    QString failure;
    try {
        if (const int version = m_versionReader(); version > 0)
            co_return version;
        failure = QStringLiteral("no macOS version on this host");
    } catch (const std::exception &e) {
        failure = exceptionText(e);
    }
    commonPrint().log(QStringLiteral("system.init fallback: ") + failure + QStringLiteral("\n"), LogLevel::warning);
    static const QRegularExpression versionPattern(QStringLiteral("Version\\s+(\\d+)"));
    const auto match = versionPattern.match(QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion());
    bool ok = false;
    // A text with "Version 14.2" gives 14; one without the pattern, or with a number too large for
    // int, gives 0.
    const int version = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    co_return ok ? version : 0;
}

QCoro::Task<> System::initPlatformKind() { co_await init(); }

// Adds an access control entry for the user named by USER, and does nothing without that name. -R
// covers what already exists below path, the two inherit flags what is created there later.
QCoro::Task<> System::grantHomeDirAccess(QString path)
{
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        co_return;
    const QStringList args{QStringLiteral("-R"), QStringLiteral("+a"),
                           QStringLiteral("user:") + user +
                               QStringLiteral(" allow list,search,add_file,add_subdirectory,delete,delete_child,file_inherit,directory_inherit"),
                           path};
    const CommandResult result = co_await HostCommandRunner::instance().run(QStringLiteral("chmod"), args);
    if (!result.started)
        commonPrint().log(QStringLiteral("chmod +a failed: ") + result.err(), LogLevel::warning);
    else if (result.exitCode != 0)
        commonPrint().log(QStringLiteral("chmod +a exited with %1: %2").arg(result.exitCode).arg(result.err().trimmed()), LogLevel::warning);
}

void requireStarted(const CommandResult &result, const QString &program)
{
    if (!result.started)
        throw AppException(program + QStringLiteral(" could not be started: ") + result.err().trimmed());
}

QCoro::Task<bool> System::checkIsAdmin()
{
    const QStringList args{QStringLiteral("-f"), QStringLiteral("%Su:%Sg %Sp"), corePath()};
    const CommandResult result = co_await HostCommandRunner::instance().run(QStringLiteral("stat"), args);
    requireStarted(result, QStringLiteral("stat"));
    // A core of mode 755 made privileged by authorizeOnce reads root:admin -rwsr-sr-x, which
    // passes both tests.
    const QString out = result.out().trimmed();
    co_return out.startsWith(QLatin1String("root:")) && out.contains(QLatin1String("rws"));
}

// An empty result makes authorizeOnce refuse. Upper-case digits count as no digest, since the hash
// it is compared with comes from toHex in lower case.
QString System::expectedCoreDigest() const
{
    const QString path = m_manifestPath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/manifest.json") : m_manifestPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Json manifest = json::parse(file.readAll());
    const Json &digest = json::at(manifest, "coreSha256");
    if (!digest.is_string())
        return {};
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    const QString text = digest.get<QString>();
    return hex64.match(text).hasMatch() ? text : QString();
}

QCoro::Task<AuthorizeCode> System::authorizeCore()
{
    // A local copy: an attempt that ends at once has already cleared the member.
    std::optional<Promise<AuthorizeCode>> attempt = m_authorizing;
    if (!attempt) {
        attempt = Promise<AuthorizeCode>();
        m_authorizing = attempt;
        fireAndForget([](System *self, Promise<AuthorizeCode> p) -> QCoro::Task<> {
            std::optional<AuthorizeCode> code;
            std::exception_ptr error;
            // A failure is held until the member has been reset; left set, the member would give
            // every later call this finished attempt.
            try {
                code = co_await self->authorizeOnce();
            } catch (...) {
                error = std::current_exception();
            }
            // Nothing of the outcome is kept, so after a refusal or an error the next call checks
            // again and may prompt again.
            self->m_authorizing.reset();
            if (code) {
                p.complete(*code);
            } else {
                commonPrint().log(QStringLiteral("Core authorisation failed: ") + compactError(error), LogLevel::error);
                p.fail(error);
            }
        }(this, *attempt), QStringLiteral("authorizeCore"));
    }
    const Promise<AuthorizeCode> shared = *attempt;
    co_return co_await shared;
}

QCoro::Task<AuthorizeCode> System::authorizeOnce()
{
    if (co_await checkIsAdmin())
        co_return AuthorizeCode::none;
    // Only the core this build shipped may become privileged.
    const QString expected = expectedCoreDigest();
    QFile core(corePath());
    QString actual;
    if (core.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&core);
        actual = QString::fromLatin1(hash.result().toHex());
    }
    // The empty test is needed by itself: without a manifest digest and with an unreadable core
    // both strings are empty and would compare equal.
    if (expected.isEmpty() || actual != expected) {
        commonPrint().log(QStringLiteral("refusing to authorize the core: its digest does not match the manifest"), LogLevel::warning);
        co_return AuthorizeCode::error;
    }
    const QString quoted = shellSingleQuote(corePath());
    // chown runs first because a change of owner can clear the set-id bits, and && keeps them from
    // being set when it fails.
    const bool ok = co_await adminShell(QStringLiteral("chown root:admin ") + quoted + QStringLiteral(" && chmod +sx ") + quoted);
    co_return ok ? AuthorizeCode::success : AuthorizeCode::error;
}

// The command is escaped here for AppleScript, so callers quote only for the shell.
QCoro::Task<bool> System::adminShell(QString command)
{
    const QString script = QStringLiteral("do shell script \"") + appleScriptEscape(command) + QStringLiteral("\" with administrator privileges");
    const QStringList args{QStringLiteral("-e"), script};
    const CommandResult result = co_await HostCommandRunner::instance().run(QStringLiteral("osascript"), args);
    requireStarted(result, QStringLiteral("osascript"));
    if (result.ok())
        co_return true;
    const QString err = result.err().trimmed();
    if (!err.isEmpty())
        commonPrint().log(QStringLiteral("macOS privileged shell: ") + err, LogLevel::warning);
    co_return false;
}

void System::back()
{
    if (m_back)
        m_back();
}

// Ends the process without running static destructors or atexit handlers, so whatever must be
// undone has to be finished before this call.
void System::forceExit() { std::_Exit(0); }
