#include "widgets/svg_icon.h"

#include "widgets/picture_node.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPicture>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSvgRenderer>
#include <QThread>

#include <memory>

namespace {

// The drawings kept: a few hundred small icons at most in practice (icons x
// sizes x colours); past the limit the cache starts again empty.
constexpr int kDrawnLimit = 256;

struct IconCaches {
    // Per resolved file (the icons are resources, which do not change
    // during a run): its parsed renderer. A file that is no valid SVG is
    // not kept, so it is read again at its next drawing.
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // Per file, pixel size and colour ("file|WxH|argb").
    QHash<QString, QImage> drawn;
    int parses = 0;
    int draws = 0;
    // paint() runs during each window's sync, on that window's render thread
    // under the threaded render loop: two windows may draw at once.
    QMutex lock;
};

IconCaches &caches()
{
    static IconCaches instance;
    return instance;
}

QSvgRenderer *rendererFor(const QString &file)
{
    IconCaches &c = caches();
    auto it = c.renderers.constFind(file);
    if (it != c.renderers.constEnd())
        return it->get();
    ++c.parses;
    auto renderer = std::make_shared<QSvgRenderer>(file);
    if (!renderer->isValid())
        return nullptr;
    return c.renderers.insert(file, std::move(renderer))->get();
}

} // namespace

SvgIcon::SvgIcon(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setImplicitSize(24, 24);
    connect(this, &SvgIcon::iconChanged, this, [this]() { update(); });
}

QString SvgIcon::resolve(const QString &source)
{
    if (source.isEmpty() || source.contains(QLatin1Char('/')) || source.contains(QLatin1Char('.'))) {
        const QUrl url(source);
        if (url.scheme() == QLatin1String("qrc"))
            return QLatin1Char(':') + url.path();
        return url.isLocalFile() ? url.toLocalFile() : source;
    }
    return QStringLiteral(":/qt/qml/Dravik/Widgets/icons/%1.svg").arg(source);
}

QImage SvgIcon::drawn(const QString &source, const QSize &pixelSize, const QColor &color)
{
    if (source.isEmpty() || pixelSize.isEmpty())
        return {};
    const QString file = resolve(source);
    IconCaches &c = caches();
    const QMutexLocker locker(&c.lock);
    const QString key = file + QLatin1Char('|') + QString::number(pixelSize.width()) + QLatin1Char('x') +
                        QString::number(pixelSize.height()) + QLatin1Char('|') + QString::number(color.rgba(), 16);
    if (auto it = c.drawn.constFind(key); it != c.drawn.constEnd())
        return *it;
    QSvgRenderer *renderer = rendererFor(file);
    if (!renderer)
        return {};
    // Recorded first, then played: a drawn path keeps a converted copy of
    // itself for the next drawing, which the parsed files (kept for the
    // whole run) would otherwise hold for every path of every icon; the
    // played copies go with the recording.
    QPicture recording;
    {
        QPainter r(&recording);
        renderer->render(&r, QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    }
    QImage canvas(pixelSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.drawPicture(0, 0, recording);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(canvas.rect(), color);
    }
    // An image painted on keeps its paint engine and the engine's buffers
    // as long as its pixels live (tens of KB per icon, more than the
    // pixels): the cache keeps a copy of the pixels alone.
    const QImage image = canvas.copy();
    canvas = QImage();
    ++c.draws;
    if (c.drawn.size() >= kDrawnLimit)
        c.drawn.clear();
    c.drawn.insert(key, image);
    return image;
}

void SvgIcon::prepare(const QStringList &sources)
{
    IconCaches &c = caches();
    QThread *gui = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    for (const QString &source : sources) {
        const QMutexLocker locker(&c.lock);
        // The renderers belong to the GUI thread, which draws with them.
        if (QSvgRenderer *renderer = rendererFor(resolve(source)); renderer && gui && renderer->thread() != gui)
            renderer->moveToThread(gui);
    }
}

int SvgIcon::parseCount()
{
    const QMutexLocker locker(&caches().lock);
    return caches().parses;
}

int SvgIcon::drawCount()
{
    const QMutexLocker locker(&caches().lock);
    return caches().draws;
}

void SvgIcon::clearCaches()
{
    IconCaches &c = caches();
    const QMutexLocker locker(&c.lock);
    c.renderers.clear();
    c.drawn.clear();
    c.parses = 0;
    c.draws = 0;
}

QSGNode *SvgIcon::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    const QImage image = m_source.isEmpty() || width() <= 0 || height() <= 0 || !win
                             ? QImage()
                             : drawn(m_source, (QSizeF(width(), height()) * win->effectiveDevicePixelRatio()).toSize(), m_color);
    if (image.isNull()) {
        m_nodeImage = 0;
        delete old;
        return nullptr;
    }
    QSGImageNode *node = imageNodeShowing(win, old, image, m_nodeImage);
    node->setRect(QRectF(0, 0, width(), height()));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

void SvgIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SvgIcon::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        update();
}
