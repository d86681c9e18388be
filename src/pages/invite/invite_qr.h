#pragma once
// The invite QR box: the QR code of a link on a rounded, outlined box with a
// 16-px margin, 232 x 232 on screen. The dialog shows this image and "Save"
// writes the same image, drawn at a pixel ratio of 3 (696 x 696 pixels).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct InviteQrStyle {
    QColor box = Qt::white;
    QColor modules = Qt::black;
    QColor outline = QColor(0, 0, 0, 31);
};

constexpr int kInviteQrBoxSize = 232;
constexpr double kInviteQrPixelRatio = 3.0;

// The box at the pixel ratio above; none when the text cannot be encoded
// (e.g. too long for a QR code).
std::optional<QImage> renderInviteQrBox(const QString &text, const InviteQrStyle &style);
// PNG bytes of the image; empty on failure.
QByteArray inviteQrPng(const QImage &image);

// Draws an image scaled into its own size (the QR box in the dialog).
class InviteQrImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit InviteQrImage(QQuickItem *parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};
