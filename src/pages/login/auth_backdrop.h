#pragma once
// The sign-in pages' backdrop picture (1600 x 1000, cropped to fill the
// page): drawn at the size it covers, in steps of an eighth, never above its
// own size. The pages load it through the image provider
// "image://authbackdrop/picture" (AuthKit.backdropSource), which draws it
// when asked; the first sign-in page of a start can have it drawn on a
// worker thread while the page is being made (prepare), and the provider
// then hands that drawing over instead of drawing it again.
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QSizeF>

namespace AuthBackdrop {

inline constexpr int kWidth = 1600;
inline constexpr int kHeight = 1000;
inline constexpr char kProviderId[] = "authbackdrop";
// A drawing prepared and never asked for is dropped after this long.
inline constexpr int kPreparedKeepMs = 10000;

// The picture's drawn size in pixels for a page of pageSize (logical
// pixels) on a screen of devicePixelRatio: scaled by the smallest eighth
// that covers the page, at most 1 (empty for an empty page).
QSize drawnSize(const QSizeF &pageSize, double devicePixelRatio);
// The picture drawn at size (its own size when size is not valid).
QImage draw(const QSize &size);
// Starts drawing the picture at size on a worker thread. Only the first call
// of a process draws: later sign-in pages draw when asked.
void prepare(const QSize &size);
// The prepared drawing of exactly size, waited for while it is under way,
// and handed over (not kept); a null image when none was prepared at size.
QImage takePrepared(const QSize &size);

} // namespace AuthBackdrop

// "image://authbackdrop/…": the prepared drawing of the requested size, else
// one drawn now.
class AuthBackdropProvider : public QQuickImageProvider {
public:
    AuthBackdropProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
