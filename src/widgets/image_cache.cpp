/*
 * Keeps downloaded images as files named by a hash of their address and feeds them to QML objects.
 * Setting a new address starts a load, which hands the shared cache to the stream helper together
 * with two callbacks, one for files and one for recording. A generation counter ties each file
 * callback to the load that started it, so a late result cannot replace a newer picture. The
 * installed cache and the recorder are process-wide and are reached through function-local
 * statics.
 */
#include "widgets/image_cache.h"

#include "common/panel/http_overrides.h"
#include "foundation/app_path.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>

#include <QCoroNetworkReply>

namespace {

std::function<void(const QString &)> &imageIconRecorder()
{
    static std::function<void(const QString &)> recorder;
    return recorder;
}

CacheFileSource *&installedImageCache()
{
    static CacheFileSource *cache = nullptr;
    return cache;
}

// Only a listed image suffix is passed on, in lower case: "a.PNG" gives ".png", while "a.php" and
// a name without a dot give nothing.
QString imageFileSuffix(const QString &url)
{
    const QString name = QUrl(url).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString suffix = name.mid(dot + 1).toLower();
    static const QStringList known{QStringLiteral("svg"), QStringLiteral("png"), QStringLiteral("jpg"),
                                   QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("webp"),
                                   QStringLiteral("ico"), QStringLiteral("bmp")};
    return known.contains(suffix) ? QLatin1Char('.') + suffix : QString();
}

} // namespace

// Ownership is decided from the argument, so it stays right after m_manager is filled in below; a
// manager passed in must outlive the cache.
DiskImageCache::DiskImageCache(QString folder, QNetworkAccessManager *manager)
    : m_folder(std::move(folder)), m_manager(manager), m_ownsManager(manager == nullptr)
{
    if (!m_manager)
        m_manager = TervaneHttpOverrides::createHttpClient();
}

DiskImageCache::~DiskImageCache()
{
    if (m_ownsManager)
        delete m_manager;
}

QString DiskImageCache::filePathFor(const QString &url) const
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash.left(40)) + imageFileSuffix(url);
}

QCoro::Task<std::optional<CacheFileSource::CachedFile>> DiskImageCache::lookup(QString url)
{
    const QFileInfo info(filePathFor(url));
    // An empty file counts as missing, so it is never handed out as an image.
    if (!info.exists() || info.size() == 0)
        co_return std::nullopt;
    // Age is taken from the file's modification time. An expired copy is still returned, with a
    // validity time in the past, and the caller decides what to do with it.
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    co_return CachedFile{info.absoluteFilePath(), DateTime::fromMillisecondsSinceEpoch(modified + kValidMs)};
}

QCoro::Task<CacheFileSource::CachedFile> DiskImageCache::download(QString url)
{
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        throwError(MessageException(QStringLiteral("Not a web address")));
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_manager->get(request);
    // Frees the reply on every way out, including the throws below. deleteLater is needed because
    // the coroutine may resume inside one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply;
    // Without a status attribute this is 0, which the range check below refuses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        commonPrint().log(QStringLiteral("Image download failed: %1").arg(reply->errorString()), LogLevel::warning);
        throwError(MessageException(reply->errorString()));
    }
    // Asking for one byte more than the limit tells a body of exactly 10485760 bytes, which is
    // accepted, from a longer one.
    const QByteArray bytes = reply->read(kMaxBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxBytes) {
        commonPrint().log(QStringLiteral("Image download refused: empty or too large"), LogLevel::warning);
        throwError(MessageException(QStringLiteral("Image empty or too large")));
    }
    QDir().mkpath(m_folder);
    const QString path = filePathFor(url);
    // QSaveFile replaces the target only on commit, so a failed write leaves an older copy in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        commonPrint().log(QStringLiteral("Image cache write failed"), LogLevel::warning);
        throwError(MessageException(QStringLiteral("Image cache write failed")));
    }
    co_return CachedFile{path, DateTime::fromMillisecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + kValidMs)};
}

CachedImage::CachedImage(QObject *parent) : QObject(parent) {}

CachedImage::~CachedImage() { ++*m_generation; }

CacheFileSource &CachedImage::sharedCache()
{
    if (CacheFileSource *installed = installedImageCache())
        return *installed;
    // Built on the first call that finds no installed cache, then kept until the program ends.
    static DiskImageCache cache(AppPath::instance().cacheDirPath() + QStringLiteral("/image_cache"));
    return cache;
}

// The cache is not owned here and must outlive its use; null brings back the default one.
void CachedImage::setSharedCache(CacheFileSource *cache) { installedImageCache() = cache; }

void CachedImage::setIconRecorder(std::function<void(const QString &)> recorder)
{
    imageIconRecorder() = std::move(recorder);
}

void CachedImage::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    load();
}

void CachedImage::setFile(const QUrl &file)
{
    if (m_file == file)
        return;
    m_file = file;
    emit fileChanged();
}

// Also runs for an empty address: it then only outdates earlier loads and clears the file.
void CachedImage::load()
{
    const int generation = ++*m_generation;
    setFile({});
    if (m_url.isEmpty())
        return;
    QPointer<CachedImage> self(this);
    std::weak_ptr<int> current = m_generation;
    const QString url = m_url;
    // The weak pointer fails once the object is gone, and the number differs once another load has
    // begun; either way the file is ignored.
    auto onFile = [self, current, generation](const CacheFileSource::CachedFile &file) {
        const auto live = current.lock();
        if (self && live && *live == generation)
            self->setFile(QUrl::fromLocalFile(file.path));
    };
    // Holds the address by value and not the object, so recording works even after the object has
    // moved on or been destroyed.
    auto onFirstDownload = [url]() {
        commonPrint().log(QStringLiteral("The icon has been recorded: ") + url);
        if (imageIconRecorder())
            imageIconRecorder()(url);
    };
    fireAndForget(CacheManagerExt::getFileStreamV2(sharedCache(), url, std::move(onFile), std::move(onFirstDownload)),
                  QStringLiteral("cached image"));
}
