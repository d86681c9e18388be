#pragma once
// Cached images: the shared image and download cache (files in the cache
// folder, kept for a week, downloaded through the application's web client)
// and "CachedImage" in QML, which follows one address and gives the file to
// show, first the cached copy and then a fresh one when the copy expired.

#include "foundation/utils.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QNetworkAccessManager;

class DiskImageCache : public CacheFileSource {
public:
    static constexpr qint64 kValidMs = 7LL * 24 * 3600 * 1000;
    static constexpr qint64 kMaxBytes = 10LL * 1024 * 1024;

    // folder: where the files go; manager: the web client (the shared one
    // from the application's factory when null).
    explicit DiskImageCache(QString folder, QNetworkAccessManager *manager = nullptr);
    ~DiskImageCache() override;

    QCoro::Task<std::optional<CachedFile>> lookup(QString url) override;
    QCoro::Task<CachedFile> download(QString url) override;

    // The file an address is kept in: a hash of the address, so no part of
    // the address reaches the file system.
    QString filePathFor(const QString &url) const;

private:
    QString m_folder;
    QNetworkAccessManager *m_manager;
    bool m_ownsManager;
};

class CachedImage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // The file to show; empty while there is none.
    Q_PROPERTY(QUrl file READ file NOTIFY fileChanged)
    // Whether the address names an SVG (ends with ".svg").
    Q_PROPERTY(bool isSvg READ isSvg NOTIFY urlChanged)
public:
    explicit CachedImage(QObject *parent = nullptr);
    ~CachedImage() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QUrl file() const { return m_file; }
    bool isSvg() const { return m_url.endsWith(QLatin1String(".svg")); }

    // The shared cache (a DiskImageCache in the cache folder unless one is
    // installed) and what records an icon downloaded for the first time
    // (start-up installs the icon index).
    static CacheFileSource &sharedCache();
    static void setSharedCache(CacheFileSource *cache);
    static void setIconRecorder(std::function<void(const QString &url)> recorder);

signals:
    void urlChanged();
    void fileChanged();

private:
    void load();
    void setFile(const QUrl &file);

    QString m_url;
    QUrl m_file;
    // Each load has its own generation: records of an older one are dropped.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};
