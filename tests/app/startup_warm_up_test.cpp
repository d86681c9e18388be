// The start-up warm-up's threads beside work on the GUI thread that needs
// the same shared state (the font database, the image-format plugins, the
// TLS back end and its default configuration, the sign-in page's icons).

#include "app/startup_warm_up.h"

#include "app/font_match_cache.h"
#include "pages/dashboard/text_faces.h"
#include "widgets/svg_icon.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

TEST(StartupWarmUp, SharedStateIsReadBesideTheGuiThreadWithoutBlockingIt)
{
    // A PNG written here: the GUI thread decodes while the thread loads
    // the plugins, and asks for faces while it reads the font database.
    QImage source(8, 8, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(source.save(&buffer, "PNG"));

    StartupWarmUp warmUp;
    for (int size : {11, 12, 14, 16}) {
        QFont font = QFont();
        font.setPixelSize(size);
        EXPECT_FALSE(QFontInfo(font).family().isEmpty());
    }
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.pixelColor(3, 3), QColor(Qt::red));
    // What every HTTP reply copies, asked while the other thread may be
    // loading the back end.
    const QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    EXPECT_FALSE(tls.ciphers().isEmpty());
    warmUp.wait();

    EXPECT_FALSE(QFontDatabase::families().isEmpty());
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("png"));
    EXPECT_TRUE(QSslSocket::supportsSsl());
    EXPECT_FALSE(QSslConfiguration::defaultConfiguration().ciphers().isEmpty());
    // A second wait (the destructor's) returns at once.
    warmUp.wait();
}

TEST(StartupWarmUp, TheFirstPagesFacesCostTheGuiThreadNoFontMatching)
{
    StartupWarmUp warmUp;
    warmUp.wait();
    // Faces the GUI thread of this program may have made before: the count
    // is of the questions its new engines ask.
    const font_match_cache::Counts before = font_match_cache::counts();
    QList<TextFace> faces = signedOutStartFaces();
    faces += signedInStartFaces();
    prepareTextFaces(faces, QGuiApplication::font());
    const font_match_cache::Counts after = font_match_cache::counts();
    EXPECT_EQ(after.asked - before.asked, after.answered - before.answered)
        << "every question of the GUI thread's engines was answered from what the warm-up kept";
    EXPECT_EQ(after.substitutionsAsked - before.substitutionsAsked, after.substitutionsAnswered - before.substitutionsAnswered);
}

TEST(StartupWarmUp, TheSignInPagesIconsAreParsedBesideAndOnlyDrawnOnTheGuiThread)
{
    SvgIcon::clearCaches();
    const QStringList icons = signedOutStartIcons();
    ASSERT_FALSE(icons.isEmpty());
    {
        StartupWarmUp warmUp;
        warmUp.wait();
    }
    // Each is an icon of the module (a renamed file would be parsed in vain
    // and read again at its drawing), read once.
    EXPECT_EQ(SvgIcon::parseCount(), icons.size());
    for (const QString &icon : icons) {
        const QImage drawn = SvgIcon::drawn(icon, QSize(20, 20), Qt::white);
        EXPECT_FALSE(drawn.isNull()) << qPrintable(icon);
        int covered = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                covered += qAlpha(drawn.pixel(x, y)) > 0;
        EXPECT_GT(covered, 0) << qPrintable(icon) << " draws something";
    }
    EXPECT_EQ(SvgIcon::parseCount(), icons.size()) << "the GUI thread's drawings parsed nothing again";
    EXPECT_EQ(SvgIcon::drawCount(), icons.size());
    SvgIcon::clearCaches();
}
