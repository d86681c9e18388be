/*
 * Fetches, decodes and caches pictures and draws them in a Qt Quick item. A property change leads
 * to load(), which answers from the shared cache, unpacks a data: address or sends a web request;
 * finish() checks the reply and passes the bytes to decodeLater(), whose worker result returns to
 * the GUI thread to be cached and shown. placement() then works out the rectangles for both ways
 * of drawing. A load makes earlier ones stale through m_reply and m_loadTicket, so both must be
 * checked before a late result changes the item.
 */
#include "pagekit/richtext/rich_image.h"

#include "common/html_content/html_content.h"
#include "common/panel/http_overrides.h"
#include "common/user_agent.h"
#include "widgets/image_cache.h"
#include "widgets/picture_node.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QUrl>

RichImageCache::RichImageCache()
{
    // Pictures come from anywhere: a bad certificate is accepted as the
    // user's setting says.
    m_ownNetwork.options().certificatePolicy = TervaneHttpOverrides::CertificatePolicy::userSetting;
}

// One cache serves every RichImage. It takes no lock, so calls belong on the GUI thread; the
// decoding worker uses only the class's constants.
RichImageCache &RichImageCache::instance()
{
    static RichImageCache cache;
    return cache;
}

std::optional<QImage> RichImageCache::find(const QString &url)
{
    auto it = m_entries.find(url);
    if (it == m_entries.end())
        return std::nullopt;
    // Splicing moves the list node to the front without copying it, so the iterator kept in the
    // entry stays valid.
    m_order.splice(m_order.begin(), m_order, it->place);
    return it->image;
}

void RichImageCache::insert(const QString &url, const QImage &image)
{
    const qint64 size = image.sizeInBytes();
    // A picture larger than the whole budget would push out everything else and still not fit.
    // Past this check the new entry always fits alone, so the eviction loop below stops before
    // reaching it.
    if (size > kMaxBytes)
        return;
    // An entry already under this key is taken out fully first; otherwise its bytes would be
    // counted twice and its key would stand in the order list twice.
    if (auto it = m_entries.find(url); it != m_entries.end()) {
        m_bytes -= it->image.sizeInBytes();
        m_order.erase(it->place);
        m_entries.erase(it);
    }
    m_order.push_front(url);
    m_entries.insert(url, Entry{image, m_order.begin()});
    m_bytes += size;
    while (!m_order.empty() && (m_entries.size() > kMaxImages || m_bytes > kMaxBytes)) {
        // A copy, not a reference: pop_back() destroys the string in the list, and the key is
        // still needed for the hash.
        const QString oldest = m_order.back();
        m_order.pop_back();
        m_bytes -= m_entries.value(oldest).image.sizeInBytes();
        m_entries.remove(oldest);
    }
}

void RichImageCache::clear()
{
    m_order.clear();
    m_entries.clear();
    m_bytes = 0;
}

QNetworkAccessManager *RichImageCache::network()
{
    // The QPointer becomes null when a manager that was set is destroyed, and requests then fall
    // back to the cache's own client.
    if (m_network)
        return m_network;
    return m_ownNetwork.manager();
}

// Two limits apply in turn, width and then pixel count. A 4000 x 4000 PNG has 16,000,000 pixels
// and passes the source bound; with decodeWidth 1000 the scale is 0.25 and the result 1000 x 1000.
// With decodeWidth 0 the width limit leaves it whole, but it is over 4,194,304 pixels, so the
// scale becomes about 0.512, roughly 2048 a side.
QSize richImageDecodeSize(const QSize &source, const QByteArray &format, int decodeWidth)
{
    if (!source.isValid() || source.isEmpty())
        return {};
    // Widened before multiplying, since the product of two int sides can overflow an int.
    const qint64 pixels = qint64(source.width()) * source.height();
    const bool jpeg = format == "jpeg" || format == "jpg";
    if (pixels > (jpeg ? RichImageCache::kMaxJpegSourcePixels : RichImageCache::kMaxSourcePixels))
        return {};
    const int widest = decodeWidth > 0 ? std::min(decodeWidth, RichImageCache::kMaxDecodeWidth) : RichImageCache::kMaxDecodeWidth;
    double scale = std::min(1.0, double(widest) / source.width());
    if (pixels * scale * scale > double(RichImageCache::kMaxDecodedPixels))
        scale = std::sqrt(double(RichImageCache::kMaxDecodedPixels) / double(pixels));
    // Very flat pictures would otherwise round down to nothing: 10000 x 1 at width 100 gives a
    // height of 0.01, which is kept at 1. An empty size would mean refusal to the caller.
    return QSize(std::max(1, int(source.width() * scale)), std::max(1, int(source.height() * scale)));
}

namespace {

// The format a picture's first bytes name, for the common formats that name
// themselves: told it, the reader asks no other format's plugin whether it
// can read the bytes (which loads every installed image plugin).
QByteArray richImageFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    // RIFF is a container other formats use too, so the type at offset 8, after the four length
    // bytes, has to match as well. On shorter input mid() returns fewer bytes and the comparison
    // fails.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    // An empty format leaves the reader to detect the type by itself.
    return {};
}

} // namespace

QImage decodeRichImage(const QByteArray &bytes, int decodeWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, richImageFormatOf(bytes));
    // Applies the orientation stored in the picture. A quarter turn swaps width and height but
    // keeps the pixel count, so the check after reading still holds.
    reader.setAutoTransform(true);
    // Nothing the reader allocates may pass the source bound, whatever a
    // format's own header claims.
    reader.setAllocationLimit(int(RichImageCache::kMaxSourcePixels * 4 / (1024 * 1024)));
    // The header first: no size, no decoding.
    const QSize size = reader.size();
    const QSize target = richImageDecodeSize(size, reader.format().toLower(), decodeWidth);
    if (target.isEmpty())
        return {};
    if (target != size)
        reader.setScaledSize(target);
    QImage image = reader.read();
    // The target was worked out from the header, so the bound is checked once more on the image
    // that was really produced.
    if (!image.isNull() && qint64(image.width()) * image.height() > RichImageCache::kMaxDecodedPixels)
        return {};
    return image;
}

namespace {

// The one thread pictures are decoded on: one at a time, so the peak stays
// near one picture's source bound, and never on the GUI thread.
QThreadPool &richImageDecoder()
{
    // Built on first use and never deleted, so no pool destructor waits for a running decode at
    // exit. The idle thread ends after 5000 ms and is started again when needed.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

} // namespace

namespace {
// Limits the encoded bytes, not the decoded picture: checked while downloading, again when the
// reply has finished, and in encoded form for data: addresses.
constexpr qint64 kMaxImageBytes = 10LL * 1024 * 1024;
}

RichImage::RichImage(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
    setAntialiasing(true);
}

// With a threaded render loop this runs on the render thread while the GUI thread is blocked,
// which is why it may read the item's members without a lock. The returned node replaces the old
// one, so an old node that is no longer wanted has to be deleted here.
QSGNode *RichImage::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    const Placement place = placement();
    if (!win || place.target.isEmpty()) {
        // Nothing to show (no image yet): no node, rather than a blank picture.
        m_nodeImage = 0;
        delete old;
        return nullptr;
    }
    if (m_radius > 0) {
        // Rounded corners: the image is painted with its clip into a picture.
        m_nodeImage = 0;
        return paintedPictureNode(this, old, [this](QPainter *painter) { paint(painter); });
    }
    // Shown as it is: the node draws the decoded image itself, whose texture
    // shares its pixels, and no painted copy of it is made.
    QSGImageNode *node = imageNodeShowing(win, old, m_image, m_nodeImage);
    node->setSourceRect(place.source);
    node->setRect(place.target);
    // paint() draws smoothly whatever the item's hint.
    node->setFiltering(QSGTexture::Linear);
    return node;
}

void RichImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A new pixel ratio or window makes what was drawn for the previous one outdated, so the node
    // is built again.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        update();
}

RichImage::~RichImage()
{
    if (m_reply)
        m_reply->abort();
}

void RichImage::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    load();
}

void RichImage::setArticleRules(bool article)
{
    if (m_article == article)
        return;
    m_article = article;
    emit articleChanged();
    if (!m_url.isEmpty())
        load();
}

void RichImage::setMaxWidth(double width)
{
    if (qFuzzyCompare(m_maxWidth, width))
        return;
    // The decode width is compared before and after, so a resize that leaves it unchanged keeps
    // the picture and starts no new load. A load left waiting in load() for a positive width is
    // also taken up from here.
    const int before = decodeWidth();
    m_maxWidth = width;
    emit articleChanged();
    if (m_article && decodeWidth() != before && !m_url.isEmpty())
        load();
}

void RichImage::setDevicePixelRatio(double ratio)
{
    if (qFuzzyCompare(m_ratio, ratio))
        return;
    const int before = decodeWidth();
    m_ratio = ratio;
    emit articleChanged();
    if (m_article && decodeWidth() != before && !m_url.isEmpty())
        load();
}

void RichImage::setReloadCount(int count)
{
    if (m_reloadCount == count)
        return;
    // The count is part of the cache key under the article rules, so a new count misses the held
    // picture and fetches it again. reload() keeps the key and can be answered from the cache.
    m_reloadCount = count;
    emit articleChanged();
    if (m_article && !m_url.isEmpty())
        load();
}

int RichImage::decodeWidth() const { return m_article ? htmlcontent::richHtmlDecodeWidth(m_maxWidth, m_ratio) : 0; }

QString RichImage::effectiveUrl() const { return m_article ? htmlcontent::normalizeRichHtmlImageUrl(m_url) : m_url; }

QString RichImage::identity() const { return m_article ? htmlcontent::richHtmlImageIdentity(effectiveUrl(), m_reloadCount) : m_url; }

// The decode width is part of the key because the same picture decoded for 400 and for 800 pixels
// gives two different images, ending in "@400" and "@800". Without the article rules the width is
// always 0, so the address is enough.
QString RichImage::cacheKey() const { return m_article ? identity() + QLatin1Char('@') + QString::number(decodeWidth()) : m_url; }

void RichImage::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
    emit fittedHeightChanged();
    update();
}

void RichImage::setRadius(double radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit modeChanged();
    update();
}

// Uses the item's width but never its height, so the height can be bound to it without a loop. A
// 400 x 200 picture in an item 800 wide needs 200 in Fit mode, which does not enlarge, and 400 in
// the other modes.
double RichImage::fittedHeight() const
{
    if (m_image.isNull() || m_image.width() <= 0 || width() <= 0)
        return 0;
    const double shownWidth = m_mode == Fit ? std::min(width(), double(m_image.width())) : width();
    return shownWidth * m_image.height() / m_image.width();
}

void RichImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
    if (newGeometry.width() != oldGeometry.width())
        emit fittedHeightChanged();
}

void RichImage::reload()
{
    load();
}

void RichImage::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void RichImage::setImage(const QImage &image)
{
    m_image = image;
    emit fittedHeightChanged();
    update();
}

void RichImage::componentComplete()
{
    QQuickItem::componentComplete();
    load();
}

void RichImage::load()
{
    // QML sets the properties one by one; the first load waits for them all.
    if (!isComponentComplete())
        return;
    const QString target = effectiveUrl();
    // Raised before any of the early returns, so a decode still running for the previous address
    // is dropped even when this load ends at once.
    ++m_loadTicket;
    if (m_reply) {
        QNetworkReply *old = m_reply;
        // Cleared before abort(), which emits finished(): finish() then sees a reply that is not
        // the current one and only schedules its deletion, instead of reporting an error for the
        // new load.
        m_reply = nullptr;
        old->abort();
    }
    setImage({});
    m_progress = -1;
    emit progressChanged();
    if (target.isEmpty()) {
        setStatus(Null);
        return;
    }
    if (const std::optional<QImage> held = RichImageCache::instance().find(cacheKey())) {
        setImage(*held);
        setStatus(Ready);
        return;
    }
    if (m_article && m_maxWidth <= 0) {
        // The decode width is not known before the image has its room.
        setStatus(Loading);
        return;
    }
    const QUrl address(target);
    if (address.scheme() == QLatin1String("data")) {
        // data:[type][;base64],payload
        const QString body = address.toString(QUrl::FullyEncoded).mid(5);
        const qsizetype comma = body.indexOf(QLatin1Char(','));
        // Without a comma the payload is empty; decoding it gives a null image and so the Error
        // status.
        const QByteArray payload = comma < 0 ? QByteArray() : body.mid(comma + 1).toLatin1();
        const bool base64 = comma >= 0 && body.left(comma).endsWith(QLatin1String(";base64"));
        // Base64 writes three bytes as four characters, and the 4 leaves room for the last padded
        // group. For 10,485,760 bytes the limit is 13,981,017 characters, just above the
        // 13,981,016 they need.
        if (payload.size() > kMaxImageBytes * 4 / 3 + 4) {
            setStatus(Error);
            return;
        }
        setStatus(Loading);
        // Percent escapes are undone before base64, because characters such as "+" and "=" may
        // arrive as %2B and %3D.
        decodeLater(base64 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload)) : QByteArray::fromPercentEncoding(payload),
                    cacheKey());
        return;
    }
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        setStatus(Error);
        return;
    }
    setStatus(Loading);
    QNetworkRequest request(address);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    if (m_article) {
        for (const auto &[name, value] : htmlcontent::httpHeadersForRichHtmlImage(target))
            request.setRawHeader(name, value);
    } else {
        request.setHeader(QNetworkRequest::UserAgentHeader, browserUserAgent());
        request.setRawHeader("Accept", "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8");
    }
    QNetworkReply *reply = RichImageCache::instance().network()->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != m_reply)
            return;
        // m_reply is left set here, so the finished() that abort() emits counts as the current one
        // and finish() sets the Error status.
        if (received > kMaxImageBytes) {
            reply->abort();
            return;
        }
        const double next = total > 0 ? std::clamp(double(received) / double(total), 0.0, 1.0) : -1;
        if (next != m_progress) {
            m_progress = next;
            emit progressChanged();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { finish(reply); });
}

void RichImage::finish(QNetworkReply *reply)
{
    // Comes before the check for a stale reply, so that replaced replies are freed too.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    // A reply without an HTTP status gives 0 and is treated as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        setStatus(Error);
        return;
    }
    // What arrived, in a buffer of its size: reading up to the limit would
    // take a buffer of the limit's size for every picture (and the C
    // library then keeps later large blocks in its heap, not mapped apart).
    if (reply->bytesAvailable() > kMaxImageBytes) {
        setStatus(Error);
        return;
    }
    decodeLater(reply->readAll(), cacheKey());
}

void RichImage::decodeLater(QByteArray bytes, const QString &key)
{
    // Ticket, width and key are taken in the same step on the GUI thread, so they belong together
    // whatever the properties become during decoding.
    const quint64 ticket = m_loadTicket;
    const int width = decodeWidth();
    // The watcher is the item's child: if the item goes first, the callback goes with it. The
    // worker's task holds only its own bytes and width, never the item.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, ticket, key]() {
        watcher->deleteLater();
        QImage image = watcher->result();
        // A stale result is left out of the cache as well as off the screen.
        if (ticket != m_loadTicket)
            return;
        if (image.isNull()) {
            setStatus(Error);
            return;
        }
        // The cache holds the picture; the item shares it without a copy.
        RichImageCache::instance().insert(key, image);
        setImage(image);
        setStatus(Ready);
    });
    // The future is set after connecting, so that a decode that finishes quickly is not missed.
    watcher->setFuture(QtConcurrent::run(&richImageDecoder(), [bytes = std::move(bytes), width]() { return decodeRichImage(bytes, width); }));
}

// Target is in item coordinates, source in image pixels. Stretch and Crop fill the whole box; the
// other two modes keep the proportions, centred across and aligned to the top.
RichImage::Placement RichImage::placement() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    const QRectF box(0, 0, width(), height());
    QRectF target;
    QRectF source(QPointF(0, 0), QSizeF(m_image.size()));
    if (m_mode == Stretch) {
        target = box;
    } else if (m_mode == Crop) {
        target = box;
        // The larger ratio covers the box, and the overhang is cut equally on both sides. For 400
        // x 200 in a 100 x 100 item the scale is 0.5, so the source is 200 x 200 pixels starting
        // at x = 100.
        const double scale = std::max(box.width() / m_image.width(), box.height() / m_image.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        source = QRectF(QPointF((m_image.width() - shown.width()) / 2, (m_image.height() - shown.height()) / 2), shown);
    } else {
        const double scale = std::min(box.width() / m_image.width(), box.height() / m_image.height());
        // Fit never enlarges. A 400 x 200 picture in an 800 x 300 box could grow by 1.5; Fit keeps
        // 400 x 200 at x = 200, while FillWidth draws 600 x 300 at x = 100.
        const double shownScale = m_mode == Fit ? std::min(1.0, scale) : scale;
        const QSizeF size(m_image.width() * shownScale, m_image.height() * shownScale);
        target = QRectF(QPointF((box.width() - size.width()) / 2, 0), size);
    }
    return {target, source};
}

void RichImage::paint(QPainter *painter)
{
    const Placement place = placement();
    if (place.target.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        // The corners follow the drawn picture, not the item, so a picture narrower than its item
        // is rounded too.
        clip.addRoundedRect(place.target, m_radius, m_radius);
        painter->setClipPath(clip);
    }
    painter->drawImage(place.target, m_image, place.source);
}
