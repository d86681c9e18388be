/*
 * Turns the address of an application installer into a verified file on disk and hands that file
 * to the system's "open" command. The address helpers decide whether a link points straight at an
 * installer and which file name to store it under, so that a remote address cannot choose a
 * folder. The download streams into a ".part" file while hashing the same bytes, and the final
 * name appears only after status, scheme and digest have passed. Opening and revealing are
 * separate steps that take the path the download returned and run through the caller's
 * HostCommandRunner.
 */
#include "common/panel/app_update_installer.h"

#include "common/panel/http_overrides.h"
#include "foundation/app_path.h"
#include "foundation/brand.h"
#include "foundation/errors.h"
#include "foundation/host_command_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

const QStringList kInstallerSuffixes{QStringLiteral(".exe"), QStringLiteral(".msi"), QStringLiteral(".apk"), QStringLiteral(".pkg"),
                                     QStringLiteral(".dmg"), QStringLiteral(".appimage"), QStringLiteral(".deb"), QStringLiteral(".rpm")};
// Order matters: both address functions try these parameters from left to right, so "filename"
// wins over "download" when an address carries both.
const char *const kNameParameters[] = {"filename", "file", "name", "download"};

bool hasInstallerSuffix(const QString &text)
{
    const QString lower = text.toLower();
    for (const QString &suffix : kInstallerSuffixes)
        if (lower.endsWith(suffix))
            return true;
    return false;
}

// Backslashes count as separators too, so "a\b/c.exe" gives "c.exe". Text ending in a separator
// gives an empty string, which the callers have to test for.
QString lastComponent(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.section(QLatin1Char('/'), -1);
}

[[noreturn]] void fail(const QString &text) { throw MessageException(text); }

} // namespace

bool isDirectInstallerUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return false;
    if (hasInstallerSuffix(parsed.path()))
        return true;
    const QUrlQuery query(parsed);
    // The first non-empty parameter decides alone: "?file=notes.txt&name=setup.exe" gives false,
    // because "file" is found first and has no installer suffix.
    for (const char *key : kNameParameters) {
        const QString value = query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
        if (!value.isEmpty())
            return hasInstallerSuffix(value);
    }
    return false;
}

QString installerFileNameFromUrl(const QString &url, const QString &fallback)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return fallback;
    const QUrlQuery query(parsed);
    for (const char *key : kNameParameters) {
        const QString value = query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).trimmed();
        if (value.isEmpty())
            continue;
        // Unlike the check in isDirectInstallerUrl, an unusable value does not end the search.
        // With "?file=dir/&name=setup.exe" the first value has an empty last component, so the
        // loop goes on and returns "setup.exe".
        const QString name = lastComponent(value);
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            return name;
    }
    // Fully decoded before splitting, so an encoded slash separates as well: a path of
    // "/a%2Fb.dmg" gives "b.dmg" and not a name containing a slash.
    const QString name = lastComponent(parsed.path(QUrl::FullyDecoded));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallback;
    return name;
}

QString installerFallbackFileName(const QString &version)
{
    QString safe;
    // The limit of 128 is needed because isLetterOrNumber also accepts letters outside ASCII. A
    // version of "1.2+5 b" becomes "1.2_5_b".
    for (const QChar c : version)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')
                    ? c
                    : QLatin1Char('_');
    return QString::fromLatin1(brand::kAppName) + QLatin1Char('_') + safe + QStringLiteral(".dmg");
}

QString defaultUpdatesFolder() { return QDir(AppPath::instance().homeDirPath()).filePath(QStringLiteral("updates")); }

// The parameter is taken by value because the coroutine suspends and must own its data until it
// ends. The lambdas inside capture locals of the coroutine by reference, so they may run only
// while those locals exist.
QCoro::Task<QString> downloadInstallerFile(InstallerDownload d)
{
    const QString folder = d.folder.isEmpty() ? defaultUpdatesFolder() : d.folder;
    const QString finalPath = QDir(folder).filePath(d.fileName);
    const QString partPath = finalPath + QStringLiteral(".part");
    auto removePart = [&] {
        if (QFile::exists(partPath))
            QFile::remove(partPath);
    };
    // The manager and the reply pointer live outside the try block because the cleanup after it
    // still uses the reply, on success as well as on failure.
    std::unique_ptr<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> reply;
    std::exception_ptr failure;
    try {
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("cannot create updates folder"));
        const QString expected = d.sha256.trimmed().toLower();
        // A SHA-256 digest is 32 bytes, hence 64 hex digits. It is lower-cased because toHex, used
        // for the comparison at the end, writes lower case. A missing digest fails here, before a
        // request is made.
        if (expected.size() != 64)
            fail(QStringLiteral("installer digest missing"));
        const QUrl url(d.url.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("https"))
            fail(QStringLiteral("installer address must use https"));
        if (d.cancel.isCancelled())
            throw PanelHttpError(HttpError::Kind::cancel, QStringLiteral("Request cancelled"));

        manager.reset(TervaneHttpOverrides::createHttpClient(nullptr, {}, TervaneHttpOverrides::CertificatePolicy::loopbackOnly));
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkRequest request(url);
        request.setMaximumRedirectsAllowed(d.maxRedirects);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, TervaneHttpOverrides::userAgent());
        // The setter takes an int of milliseconds, so larger limits are cut to INT_MAX. Qt applies
        // this limit to a stall in the transfer, not to the total time, so a slow but steady
        // download may take longer.
        request.setTransferTimeout(int(std::min<qint64>(d.receiveTimeoutMs, INT_MAX)));

        QFile file(partPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("cannot write installer file"));
        QCryptographicHash hash(QCryptographicHash::Sha256);

        reply = manager->get(request);
        bool cancelled = false;
        bool connectTimedOut = false;
        bool writeFailed = false;
        // Cancelling, the connect timer and a failed write all end in abort(), which looks the
        // same from the reply's error. Each one therefore sets its own flag first, and the checks
        // after the wait read the flags.
        const int listener = d.cancel.onCancel([&] {
            cancelled = true;
            if (reply)
                reply->abort();
        });
        QTimer connectTimer;
        connectTimer.setSingleShot(true);
        // Limits the time until the response headers or the first data arrive. After that the
        // timer is stopped and only the transfer timeout applies.
        QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
            connectTimedOut = true;
            reply->abort();
        });
        connectTimer.start(int(d.connectTimeoutMs));
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, [&] { connectTimer.stop(); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            connectTimer.stop();
            const QByteArray chunk = reply->readAll();
            hash.addData(chunk);
            // A short write, for example on a full disk, stops the transfer at once instead of
            // fetching the rest for nothing.
            if (file.write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
            // Qt reports an unknown total as -1; the callback gets 0 for it.
            if (d.progress)
                d.progress(received, total < 0 ? 0 : total);
        });
        // A reply that has already finished will not emit finished again, so waiting for it would
        // not end.
        if (!reply->isFinished())
            co_await qCoro(reply.data(), &QNetworkReply::finished);
        d.cancel.removeListener(listener);
        connectTimer.stop();
        // Bytes still buffered when the reply finished belong to the file too; without them the
        // digest would cover only a part of it.
        if (reply->bytesAvailable() > 0) {
            const QByteArray rest = reply->readAll();
            hash.addData(rest);
            file.write(rest);
        }
        file.close();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        // The order of the checks picks the reported cause. An abort also leaves a network error
        // on the reply, so the flags come first, or a cancel would look like a lost connection.
        if (cancelled)
            throw PanelHttpError(HttpError::Kind::cancel, QStringLiteral("Request cancelled"));
        if (connectTimedOut)
            throw PanelHttpError(HttpError::Kind::connectionTimeout, QStringLiteral("connection timed out"));
        if (writeFailed)
            fail(QStringLiteral("cannot write installer file"));
        // Status 0 means that no HTTP answer came. A 404 also sets an error in Qt but has a
        // status, so it falls to the next check and is reported as "HTTP 404". An error with a 2xx
        // status, such as a connection lost within the body, is caught after that.
        if (error != QNetworkReply::NoError && status == 0)
            throw PanelHttpError(HttpError::Kind::connectionError, reply->errorString());
        if (status < 200 || status > 299)
            throw PanelHttpError(HttpError::Kind::badResponse, QStringLiteral("HTTP %1").arg(status), status);
        if (error != QNetworkReply::NoError)
            throw PanelHttpError(HttpError::Kind::connectionError, reply->errorString());
        // After redirects this is the address that really delivered the file, so the rule is
        // checked on it as well as on the first address.
        if (reply->url().scheme() != QLatin1String("https"))
            fail(QStringLiteral("installer address must use https"));
        if (!QFile::exists(partPath))
            fail(QStringLiteral("download finished but temp file missing"));
        if (QString::fromLatin1(hash.result().toHex()) != expected)
            fail(QStringLiteral("installer digest mismatch"));
        // QFile::rename does not overwrite, so an older file of that name has to go first. This
        // happens only after the digest matched, so a bad download leaves the older file in place.
        if (QFile::exists(finalPath) && !QFile::remove(finalPath))
            fail(QStringLiteral("cannot replace installer file"));
        if (!QFile::rename(partPath, finalPath))
            fail(QStringLiteral("cannot rename installer file"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (reply) {
        reply->abort();
        reply->deleteLater();
    }
    // The exception was stored so that the reply is stopped before its partial file is deleted;
    // then it goes on to the caller unchanged.
    if (failure) {
        removePart();
        std::rethrow_exception(failure);
    }
    co_return finalPath;
}

// Runs "open <path>" and waits for it; an unsuccessful result is thrown with the command's error
// text. The runner is held by reference and must outlive the task.
QCoro::Task<> launchDownloadedInstaller(QString path, HostCommandRunner &runner)
{
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("installer file not found: ") + path);
    const QString program = QString::fromLatin1("open");
    const QStringList arguments{path};
    auto run = runner.run(program, arguments);
    const CommandResult result = co_await std::move(run);
    if (!result.ok())
        fail(QStringLiteral("open failed: ") + result.err());
}

// "open -R" selects the file in Finder instead of opening it. Only a missing file is reported
// here; the command's result is not looked at.
QCoro::Task<> openInstallerContainingFolder(QString path, HostCommandRunner &runner)
{
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("installer file not found: ") + path);
    const QString program = QString::fromLatin1("open");
    const QStringList arguments{QString::fromLatin1("-R"), path};
    auto run = runner.run(program, arguments);
    co_await std::move(run);
}
