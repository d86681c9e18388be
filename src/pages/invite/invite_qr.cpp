/*
 * Draws an invite text as a QR code in a rounded box, encodes the image as PNG and paints it in a
 * Qt Quick item. The box is drawn in scaled logical units with antialiasing, the modules
 * afterwards in whole device pixels without it, so their edges stay sharp.
 */
#include "pages/invite/invite_qr.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace {

constexpr double kInviteQrMargin = 16;
constexpr double kInviteQrRadius = 12;

struct QrCodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

std::optional<QImage> renderInviteQrBox(const QString &text, const InviteQrStyle &style)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    // Version 0 lets libqrencode pick the smallest symbol that fits. It returns null when encoding
    // fails, for example on text too long for a QR code.
    std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, QR_ECLEVEL_M));
    if (!code || code->width <= 0)
        return std::nullopt;

    const int side = int(kInviteQrBoxSize * kInviteQrPixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(kInviteQrPixelRatio, kInviteQrPixelRatio);
    // The half-unit inset keeps the 1-unit outline, which is centred on the path, inside the
    // image.
    const QRectF box(0.5, 0.5, kInviteQrBoxSize - 1, kInviteQrBoxSize - 1);
    painter.setPen(QPen(style.outline, 1));
    painter.setBrush(style.box);
    painter.drawRoundedRect(box, kInviteQrRadius, kInviteQrRadius);

    // Modules on whole device pixels, centred in the area inside the margin.
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int width = code->width;
    const int area = int((kInviteQrBoxSize - 2 * kInviteQrMargin) * kInviteQrPixelRatio);
    // Rounded down to whole pixels: an area of 400 with 33 modules gives 12 each, 396 in all. In
    // an image of side 480 the origin is then (480 - 396) / 2 = 42.
    const int module = area / width;
    // Too many modules for the area, so there is no image. The painter is declared after the image
    // and so is destroyed before it.
    if (module < 1)
        return std::nullopt;
    const int origin = (side - module * width) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.modules);
    // The data is stored row by row, one byte a module; only the lowest bit tells dark from light.
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            if (code->data[y * width + x] & 1)
                painter.drawRect(origin + x * module, origin + y * module, module, module);
    painter.end();
    return image;
}

QByteArray inviteQrPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Failure to open or encode gives empty bytes, which callers can test for.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

InviteQrImage::InviteQrImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void InviteQrImage::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void InviteQrImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Stretches the image to the item's size, so the item must be square to keep the modules
    // square.
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
