/*
 * Draws the backdrop from the built-in picture, either on request or once ahead of time on a
 * worker thread. The prepared drawing is a future in state shared under a mutex: prepare() fills
 * it, takePrepared() moves it out, and a timer discards it if it is still there. The image
 * provider tries the prepared drawing first and draws itself when that gives a null image.
 */
#include "pages/login/auth_backdrop.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QTimer>

#include <cmath>
#include <future>
#include <mutex>

namespace AuthBackdrop {

namespace {

const QString kPicturePath = QStringLiteral(":/qt/qml/Dravik/Login/images/bgm.svg");

struct Prepared {
    std::mutex mutex;
    bool started = false;
    QSize size;
    std::future<QImage> drawing;
};

Prepared &prepared()
{
    static Prepared state;
    return state;
}

// Drops a drawing nobody asked for (a page of another size, or none at all).
void dropPrepared()
{
    Prepared &p = prepared();
    std::future<QImage> dropped;
    {
        std::lock_guard lock(p.mutex);
        dropped = std::move(p.drawing);
        p.size = QSize();
    }
    if (dropped.valid())
        dropped.wait();
}

double drawnScale(const QSizeF &pageSize, double devicePixelRatio)
{
    // For a 1000 x 700 page at ratio 1, cover is max(0.625, 0.7) = 0.7, 8 * 0.7 = 5.6 rounds up to
    // 6, and 6 / 8 = 0.75 gives 1200 x 750.
    const double cover = std::max(pageSize.width() / kWidth, pageSize.height() / kHeight) * devicePixelRatio;
    return std::min(1.0, std::ceil(8 * cover) / 8);
}

} // namespace

QSize drawnSize(const QSizeF &pageSize, double devicePixelRatio)
{
    if (pageSize.width() <= 0 || pageSize.height() <= 0 || devicePixelRatio <= 0)
        return QSize();
    const double scale = drawnScale(pageSize, devicePixelRatio);
    return QSize(int(kWidth * scale), int(kHeight * scale));
}

QImage draw(const QSize &size)
{
    QImageReader reader(kPicturePath);
    if (size.isValid())
        reader.setScaledSize(size);
    return reader.read();
}

void prepare(const QSize &size)
{
    if (!size.isValid() || size.isEmpty())
        return;
    Prepared &p = prepared();
    {
        std::lock_guard lock(p.mutex);
        if (p.started)
            return;
        // Stays set after the drawing is taken or dropped, so later calls return above.
        p.started = true;
        p.size = size;
        p.drawing = std::async(std::launch::async, [size]() { return draw(size); });
    }
    if (QCoreApplication::instance())
        QTimer::singleShot(kPreparedKeepMs, QCoreApplication::instance(), &dropPrepared);
}

QImage takePrepared(const QSize &size)
{
    Prepared &p = prepared();
    std::future<QImage> drawing;
    {
        std::lock_guard lock(p.mutex);
        if (!p.drawing.valid() || p.size != size)
            return QImage();
        drawing = std::move(p.drawing);
        p.size = QSize();
    }
    // Waits outside the lock, so other callers are not held up by a slow drawing.
    return drawing.get();
}

} // namespace AuthBackdrop

QImage AuthBackdropProvider::requestImage(const QString &, QSize *size, const QSize &requestedSize)
{
    QImage image = AuthBackdrop::takePrepared(requestedSize);
    if (image.isNull())
        image = AuthBackdrop::draw(requestedSize);
    if (size)
        *size = image.size();
    return image;
}
