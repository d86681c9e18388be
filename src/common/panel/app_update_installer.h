#pragma once
// Installer files of an application update: recognising installer addresses,
// naming, downloading (to "<name>.part", verified, then renamed), opening and
// revealing them.

#include "common/panel/http_client.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class HostCommandRunner;

bool isDirectInstallerUrl(const QString &url);
// The last path component of the first non-empty "filename", "file", "name" or
// "download" parameter, else of the address's path; never a path separator,
// ".", ".." or empty (then the fallback).
QString installerFileNameFromUrl(const QString &url, const QString &fallback);
// "Dravik_<version with unsafe characters as _>.dmg".
QString installerFallbackFileName(const QString &version);
// "<home>/updates".
QString defaultUpdatesFolder();

using InstallerProgress = std::function<void(qint64 received, qint64 total)>;

struct InstallerDownload {
    QString url;
    QString fileName;
    // Hex SHA-256 the file must have (from the update description).
    QString sha256;
    CancelToken cancel;
    InstallerProgress progress;
    QString folder; // empty: defaultUpdatesFolder()
    int maxRedirects = 8;
    qint64 connectTimeoutMs = 20'000;
    qint64 receiveTimeoutMs = 1'800'000;
};

// Downloads over https (2xx after at most 8 redirects, none to plain http),
// checks the digest and gives the final path. Any failure or cancel deletes
// the partial file; a digest mismatch deletes the file and fails.
QCoro::Task<QString> downloadInstallerFile(InstallerDownload download);

QCoro::Task<> launchDownloadedInstaller(QString path, HostCommandRunner &runner);
QCoro::Task<> openInstallerContainingFolder(QString path, HostCommandRunner &runner);
