/*
 * Encodes text into a grid of modules with libqrencode and paints that grid, into an image or as a
 * QML item. The item encodes when its content is set, and painting only reads the stored grid.
 * Both ways end in one helper that sizes and centres the modules.
 */
#include "widgets/qr_code.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include <qrencode.h>

std::optional<QrMatrix> encodeQr(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return std::nullopt;
    QrMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(code->width * code->width);
    // Only the lowest bit tells dark from light; libqrencode uses the other bits of the byte for
    // the module's role.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

namespace {

void paintQrModules(QPainter &painter, const QrMatrix &matrix, const QRectF &area, const QColor &foreground)
{
    if (matrix.size <= 0 || area.width() <= 0)
        return;
    // Whole steps keep module edges sharp: 25 modules in a width of 110 get 4 each and an offset
    // of 5. Where less than one unit is left per module, as with 25 in 20, the step is the
    // fraction 0.8 and the code fills the area.
    const double module = std::floor(area.width() / matrix.size);
    const double step = module > 0 ? module : area.width() / matrix.size;
    const double offset = (area.width() - step * matrix.size) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.at(x, y))
                painter.drawRect(QRectF(area.x() + offset + x * step, area.y() + offset + y * step, step, step));
}

} // namespace

QImage renderQr(const QrMatrix &matrix, int side, const QColor &foreground, const QColor &background, int margin)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    // A margin of half the side or more leaves no area, and the image is then plain background.
    paintQrModules(painter, matrix, QRectF(margin, margin, side - 2 * margin, side - 2 * margin), foreground);
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setContent(const QString &content)
{
    // Text that failed to encode is tried again when set again. Empty content has no grid either,
    // but there is nothing to retry.
    if (content == m_content && (m_matrix || content.isEmpty()))
        return;
    m_content = content;
    // The grid is replaced before the signal because failed, which is read from it, shares that
    // signal.
    m_matrix = encodeQr(content);
    emit contentChanged();
    update();
}

void QrCodeItem::setForeground(const QColor &color)
{
    if (color == m_foreground)
        return;
    m_foreground = color;
    emit colorsChanged();
    update();
}

void QrCodeItem::setBackground(const QColor &color)
{
    if (color == m_background)
        return;
    m_background = color;
    emit colorsChanged();
    update();
}

void QrCodeItem::setQuietZone(int modules)
{
    // Clamping comes before the comparison, so -3 on a zone of 0 counts as no change.
    modules = std::max(0, modules);
    if (modules == m_quietZone)
        return;
    m_quietZone = modules;
    emit quietZoneChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    const double side = std::min(width(), height());
    const QRectF area((width() - side) / 2, (height() - side) / 2, side, side);
    // The background is filled even when there is no code to draw.
    painter->fillRect(area, m_background);
    if (!m_matrix || m_matrix->size <= 0)
        return;
    // Whole modules where they fit, the quiet zone counted in modules.
    const int span = m_matrix->size + 2 * m_quietZone;
    // A 25-module code with a zone of 4 spans 33 modules; on a side of 200 each gets 6, and the
    // code takes 150 with 25 left on either side.
    const double module = std::floor(side / span) > 0 ? std::floor(side / span) : side / span;
    const double codeSide = module * m_matrix->size;
    const QRectF code(area.x() + (side - codeSide) / 2, area.y() + (side - codeSide) / 2, codeSide, codeSide);
    paintQrModules(*painter, *m_matrix, code, m_foreground);
}
