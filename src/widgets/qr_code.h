#pragma once
// QR codes drawn from their module grid (libqrencode with its defaults:
// automatic version, error correction M, 8-bit mode): square modules and
// square finder patterns, no quiet zone of their own (the owner insets it).

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct QrMatrix {
    int size = 0; // modules per side
    QVector<bool> dark; // row by row
    bool at(int x, int y) const { return dark.at(y * size + x); }
};

// None when the text cannot be encoded (empty, or too long for a QR code).
std::optional<QrMatrix> encodeQr(const QString &text);

// The grid drawn into a square image of side pixels, with margin pixels of
// background around it; each module covers the same whole area, the rest of
// the side is spread evenly round the code.
QImage renderQr(const QrMatrix &matrix, int side, const QColor &foreground, const QColor &background, int margin = 0);

// The QML item: draws content's code in the item's square, or nothing and
// failed when it cannot be generated. The code keeps a quiet zone of
// quietZone modules of background round it; scanners want it light, so the
// colours stay dark on light whatever the theme.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY colorsChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY colorsChanged)
    Q_PROPERTY(int quietZone READ quietZone WRITE setQuietZone NOTIFY quietZoneChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY contentChanged)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString content() const { return m_content; }
    void setContent(const QString &content);
    QColor foreground() const { return m_foreground; }
    void setForeground(const QColor &color);
    QColor background() const { return m_background; }
    void setBackground(const QColor &color);
    int quietZone() const { return m_quietZone; }
    void setQuietZone(int modules);
    bool failed() const { return !m_matrix; }

    void paint(QPainter *painter) override;

signals:
    void contentChanged();
    void colorsChanged();
    void quietZoneChanged();

private:
    QString m_content;
    std::optional<QrMatrix> m_matrix;
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;
    int m_quietZone = 4;
};
