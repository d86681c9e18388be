#pragma once
// Images of panel rich text: a memory cache of decoded images (at most 100
// images and 64 MiB) in front of the kit's disk cache, and RichImage, the
// item that loads one address with browser-like headers, reports progress
// and failure, and paints the image fitted or cropped.
//
// Pictures come from outside, so a few compressed bytes may stand for an
// enormous picture: the header is read first, a picture larger than the
// bounds below is refused, any other is decoded at most as large as it is
// shown, and decoding runs on one worker thread, never on the GUI thread.
// Every decoded picture goes into the cache; an item only shares it.

#include "common/panel/http_client.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <list>
#include <memory>
#include <optional>

#include <QNetworkAccessManager>
#include <QNetworkReply>

class RichImageCache {
public:
    static constexpr int kMaxImages = 100;
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;
    // Images wider than this are decoded scaled down.
    static constexpr int kMaxDecodeWidth = 4096;
    // A decoded image holds at most this many pixels (16 MiB); larger ones
    // are decoded scaled down.
    static constexpr qint64 kMaxDecodedPixels = 4LL * 1024 * 1024;
    // A picture whose full size has more pixels than this (64 MiB decoded)
    // is refused: most formats decode the whole picture before scaling it.
    static constexpr qint64 kMaxSourcePixels = 16LL * 1024 * 1024;
    // JPEG decodes straight to a smaller size (down to an eighth each way),
    // so it may be larger at the source.
    static constexpr qint64 kMaxJpegSourcePixels = 64 * kMaxSourcePixels;

    static RichImageCache &instance();

    // None when not held.
    std::optional<QImage> find(const QString &url);
    // Keeps the image; the least recently used ones go when either limit is passed.
    void insert(const QString &url, const QImage &image);
    int count() const { return int(m_entries.size()); }
    qint64 bytes() const { return m_bytes; }
    void clear();

    // The web client images are fetched with (the application's own by default).
    QNetworkAccessManager *network();
    void setNetwork(QNetworkAccessManager *manager) { m_network = manager; }

    RichImageCache();

private:
    struct Entry {
        QImage image;
        std::list<QString>::iterator place;
    };
    // Most recently used first.
    std::list<QString> m_order;
    QHash<QString, Entry> m_entries;
    qint64 m_bytes = 0;
    QPointer<QNetworkAccessManager> m_network;
    // Its manager is released before the application object goes, like
    // every client's; this cache outlives it.
    HttpClient m_ownNetwork;
};

// Decodes bytes, scaled down to decodeWidth (the widest decode width when 0
// or more) and to the pixel bound; a null image when they are not an image,
// when the header gives no size, or when the picture is over the source
// bound (RichImageCache). Never scaled up. Safe on any thread.
QImage decodeRichImage(const QByteArray &bytes, int decodeWidth = 0);
// The size decodeRichImage would decode a picture of the given full size
// (and format, lower-case, e.g. "png") at; empty when it is refused.
QSize richImageDecodeSize(const QSize &source, const QByteArray &format, int decodeWidth = 0);

// Not a QQuickPaintedItem: without rounded corners the scene graph draws
// the decoded image itself (its texture shares the cache's pixels); with
// them it is painted into a picture handed to the scene graph
// (widgets/picture_node.h) and kept only in its texture.
class RichImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // Fit: the whole image, at most its natural width, scaled to the item's
    // width. FillWidth: the whole image as wide as the item. Crop: fills the
    // item, cut at the sides. Stretch: fills the item exactly, out of
    // proportion when need be.
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY modeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // Received / expected bytes, -1 while the size is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // The height the image needs at the item's width (0 until loaded).
    Q_PROPERTY(double fittedHeight READ fittedHeight NOTIFY fittedHeightChanged)
    // Article images: the browser headers of htmlcontent (User-Agent,
    // Accept, Referer of the image's site), decoded at most maxWidth x
    // devicePixelRatio wide (1..4096), and one load per reloadCount: the
    // identity (URL, "#", count) keys the cache. The url is normalised
    // first ("//host", "&amp;"); a blank one gives the Null status.
    Q_PROPERTY(bool articleRules READ articleRules WRITE setArticleRules NOTIFY articleChanged)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth NOTIFY articleChanged)
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY articleChanged)
    Q_PROPERTY(int reloadCount READ reloadCount WRITE setReloadCount NOTIFY articleChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth NOTIFY articleChanged)
    Q_PROPERTY(QString identity READ identity NOTIFY articleChanged)
public:
    enum Mode { Fit, FillWidth, Crop, Stretch };
    Q_ENUM(Mode)
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RichImage(QQuickItem *parent = nullptr);
    ~RichImage() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    Status status() const { return m_status; }
    double progress() const { return m_progress; }
    double fittedHeight() const;
    // The decoded image's size (empty until loaded).
    QSize imageSize() const { return m_image.size(); }

    bool articleRules() const { return m_article; }
    void setArticleRules(bool article);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);
    double devicePixelRatio() const { return m_ratio; }
    void setDevicePixelRatio(double ratio);
    int reloadCount() const { return m_reloadCount; }
    void setReloadCount(int count);
    // 0 without the article rules.
    int decodeWidth() const;
    QString identity() const;

    // Loads the address again (after a failure).
    Q_INVOKABLE void reload();

    void paint(QPainter *painter);

signals:
    void urlChanged();
    void modeChanged();
    void statusChanged();
    void progressChanged();
    void fittedHeightChanged();
    void articleChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Where the image is drawn in the item and which part of it.
    struct Placement {
        QRectF target;
        QRectF source;
    };
    // An empty target while there is nothing to draw.
    Placement placement() const;
    void load();
    void finish(QNetworkReply *reply);
    // Decodes bytes on the worker thread; the result is cached under key
    // and shown if the item still wants it.
    void decodeLater(QByteArray bytes, const QString &key);
    void setStatus(Status status);
    void setImage(const QImage &image);

    QString cacheKey() const;
    // The address loaded: with the article rules, normalised.
    QString effectiveUrl() const;

    QString m_url;
    bool m_article = false;
    double m_maxWidth = 0;
    double m_ratio = 1;
    int m_reloadCount = 0;
    Mode m_mode = Fit;
    double m_radius = 0;
    Status m_status = Null;
    double m_progress = -1;
    QImage m_image;
    // The image whose texture the scene graph node holds (its cache key; 0
    // for none or a painted picture).
    qint64 m_nodeImage = 0;
    QPointer<QNetworkReply> m_reply;
    // Counts loads: a decode that finishes for an earlier one is not shown.
    quint64 m_loadTicket = 0;
};
