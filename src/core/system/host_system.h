#pragma once
// What the program needs from the host outside the network settings: the OS
// major version, access to the support directory, making the core privileged
// for TUN mode and the administrator shell used for that and for DNS writes.

#include "foundation/async.h"
#include "enums/enums.h"

#include <QString>

#include <functional>
#include <optional>

struct CommandResult;

// Throws AppException "<program> could not be started: <error>" when the
// command never ran: such a failure ends the caller's job, unlike an exit code.
void requireStarted(const CommandResult &result, const QString &program);

// Wraps text in single quotes for a POSIX shell ("'" inside becomes "'\''").
QString shellSingleQuote(const QString &text);
// Escapes text for a double-quoted AppleScript string: backslashes doubled,
// then a backslash before every double quote.
QString appleScriptEscape(const QString &text);

class System {
public:
    System();

    // The OS major version, read once per process; concurrent callers share one reading.
    QCoro::Task<int> init();
    QCoro::Task<> initPlatformKind();

    // Lets the user list and change everything below path; failures are logged only.
    QCoro::Task<> grantHomeDirAccess(QString path);

    // Whether the core executable is owned by root with the set-user-id bit.
    QCoro::Task<bool> checkIsAdmin();
    // Makes the core privileged when it is not yet: none when it already was,
    // success or error. Concurrent callers share one attempt (one prompt).
    // A command that cannot be started fails the attempt for every caller
    // (logged at error level).
    // The core's SHA-256 must match the expected digest before anything is granted.
    QCoro::Task<AuthorizeCode> authorizeCore();

    // Runs command with administrator rights through osascript; throws when
    // osascript cannot be started.
    QCoro::Task<bool> adminShell(QString command);

    // Seams, set by start-up and tests.
    void setCorePath(const QString &path) { m_corePath = path; }
    QString corePath() const;
    // manifest.json beside the executable, with "coreSha256" (64 lower-case hex digits).
    void setManifestPath(const QString &path) { m_manifestPath = path; }
    // The platform's device reading of the major version: 0 when it has
    // none, or throws on failure (both fall back to the system's name).
    void setVersionReader(std::function<int()> reader) { m_versionReader = std::move(reader); }
    // Hides the main window (installed by the shell).
    void setBackHandler(std::function<void()> handler) { m_back = std::move(handler); }

    void back();
    [[noreturn]] void forceExit();

    // The expected digest of the core, or empty when the manifest has none.
    QString expectedCoreDigest() const;

private:
    QCoro::Task<int> readVersion();
    QCoro::Task<AuthorizeCode> authorizeOnce();

    std::optional<Promise<int>> m_versionReading;
    bool m_versionKnown = false;
    int m_version = 0;
    std::optional<Promise<AuthorizeCode>> m_authorizing;
    QString m_corePath;
    QString m_manifestPath;
    std::function<int()> m_versionReader;
    std::function<void()> m_back;
};

System &hostSystem();
