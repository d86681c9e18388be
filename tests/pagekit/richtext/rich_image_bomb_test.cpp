// Picture bombs: a few compressed bytes that stand for an enormous picture.
// The header is read first and the picture refused or decoded scaled, on the
// worker thread, so neither memory nor the GUI thread pays for it.
#include "pagekit/richtext/rich_image.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

namespace {

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const auto be32 = [&png](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char((v >> shift) & 0xff));
    };
    be32(quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    png += body;
    be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
}

// A one-colour RGB PNG of width x height, compressed row by row (the whole
// picture is never held here).
QByteArray solidPng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (const quint32 v : {quint32(width), quint32(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xff));
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header);

    z_stream z{};
    deflateInit(&z, 9);
    QByteArray row(1 + 3 * width, char(0x7f));
    row[0] = 0; // no filter
    QByteArray out;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    appendChunk(png, "IDAT", out);
    appendChunk(png, "IEND", {});
    return png;
}

qint64 peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The longest the event loop went without running a 5 ms timer while test
// was not yet true.
qint64 longestStallWhile(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    QTest::qWaitFor(done, limitMs);
    return longest;
}

} // namespace

TEST(RichImageBombs, SizesAreBoundedBeforeDecoding)
{
    struct Case {
        QSize source;
        const char *format;
        int decodeWidth;
        QSize expected; // empty: refused
    };
    const Case cases[] = {
        {{480, 180}, "png", 240, {240, 90}},
        {{480, 180}, "png", 0, {480, 180}},
        {{480, 180}, "png", 960, {480, 180}}, // never scaled up
        {{8000, 4000}, "png", 800, {}},       // 128 MiB whole: refused
        {{1000, 20000}, "gif", 0, {}},
        {{8000, 4000}, "jpeg", 800, {800, 400}},
        {{40000, 40000}, "jpeg", 0, {}},
        {{2000, 3000}, "png", 0, {1672, 2508}}, // to the pixel bound
        {{4096, 4096}, "png", 0, {2048, 2048}},
        {{0, 10}, "png", 0, {}},
    };
    for (const Case &c : cases) {
        const QSize size = richImageDecodeSize(c.source, c.format, c.decodeWidth);
        EXPECT_EQ(size, c.expected) << c.source.width() << "x" << c.source.height() << " " << c.format;
        if (!size.isEmpty())
            EXPECT_LE(qint64(size.width()) * size.height(), RichImageCache::kMaxDecodedPixels);
    }
    EXPECT_TRUE(decodeRichImage(QByteArray("not a picture")).isNull());
}

// Pictures in each format decode, those named by their first bytes and
// those found by probing alike; a named one cut short decodes to nothing.
TEST(RichImageBombs, EveryFormatDecodesWhetherItsBytesNameItOrNot)
{
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (const char *format : {"png", "jpeg", "gif", "bmp", "ppm"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, format))
            continue; // no writer for it here
        EXPECT_EQ(decodeRichImage(bytes).size(), QSize(64, 32)) << format;
        EXPECT_EQ(decodeRichImage(bytes, 32).size(), QSize(32, 16)) << format;
        if (QByteArray(format) == "png")
            EXPECT_TRUE(decodeRichImage(bytes.left(24)).isNull());
    }
}

// Six pictures of about 100 KB that decode to 128 MiB each, as data
// addresses in one notice: all refused, no GUI stall, no memory peak. A large
// picture within the bounds decodes on the worker thread, scaled.
TEST(RichImageBombs, RefusedWithoutAStallOrAPeak)
{
    const QByteArray bomb = solidPng(8000, 4000);
    ASSERT_LT(bomb.size(), 400 * 1024);
    QElapsedTimer headerOnly;
    headerOnly.start();
    EXPECT_TRUE(decodeRichImage(bomb).isNull());
    EXPECT_LT(headerOnly.elapsed(), 50);

    RichImageCache::instance().clear();
    const qint64 peakBefore = peakResidentKiB();
    const QString address = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bomb.toBase64());
    std::vector<std::unique_ptr<RichImage>> items;
    for (int i = 0; i < 6; ++i) {
        auto item = std::make_unique<RichImage>();
        item->setWidth(400);
        item->setUrl(address);
        items.push_back(std::move(item));
    }
    const auto settled = [&] {
        return std::all_of(items.begin(), items.end(), [](const auto &item) { return item->status() != RichImage::Loading; });
    };
    const qint64 stall = longestStallWhile(settled, 20000);
    ASSERT_TRUE(settled());
    for (const auto &item : items)
        EXPECT_EQ(item->status(), RichImage::Error);
    // The goal is no stall over 50 ms; the bound leaves room for a loaded
    // machine's scheduling (the decode on the GUI thread took seconds).
    std::cout << "longest GUI stall with six bombs: " << stall << " ms\n";
    EXPECT_LT(stall, 250);
    std::cout << "peak growth with six bombs: " << (peakResidentKiB() - peakBefore) / 1024 << " MiB\n";
    EXPECT_LT(peakResidentKiB() - peakBefore, 64 * 1024);
    EXPECT_EQ(RichImageCache::instance().count(), 0);

    // 3000 x 3000 is within the source bound: decoded scaled to the pixel
    // bound, off the GUI thread, and held once, by the cache.
    const QByteArray large = solidPng(3000, 3000);
    RichImage image;
    image.setWidth(400);
    image.setUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(large.toBase64()));
    EXPECT_EQ(image.status(), RichImage::Loading);
    const qint64 decodeStall = longestStallWhile([&] { return image.status() != RichImage::Loading; }, 20000);
    ASSERT_EQ(image.status(), RichImage::Ready);
    std::cout << "longest GUI stall while decoding 3000 x 3000: " << decodeStall << " ms\n";
    EXPECT_LT(decodeStall, 250);
    EXPECT_EQ(image.imageSize(), QSize(2048, 2048));
    EXPECT_EQ(RichImageCache::instance().count(), 1);
    EXPECT_EQ(RichImageCache::instance().bytes(), 2048LL * 2048 * 4);
}

// A picture over the 10 MiB limit is refused whether its size is announced
// or only found while it arrives; a small one from the same server loads.
TEST(RichImageLoading, APictureOverTheLimitIsAnError)
{
    const QByteArray png = solidPng(4, 4);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &png]() {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &png]() {
            const QByteArray request = socket->readAll();
            const bool big = request.contains("/big");
            const bool announced = !request.contains("unannounced");
            // A picture followed by padding: a decoder reads the picture alone.
            const QByteArray body = big ? png + QByteArray(10 * 1024 * 1024 + 1 - png.size(), '\0') : png;
            QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n";
            if (announced)
                head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            socket->write(head + "\r\n" + body);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    const struct {
        const char *path;
        RichImage::Status status;
    } cases[] = {
        {"big.png", RichImage::Error},
        {"big-unannounced.png", RichImage::Error},
        {"small.png", RichImage::Ready},
    };
    for (const auto &c : cases) {
        RichImageCache::instance().clear();
        RichImage image;
        image.setWidth(40);
        image.setUrl(base + QLatin1String(c.path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return image.status() != RichImage::Loading; }, 20000)) << c.path;
        EXPECT_EQ(image.status(), c.status) << c.path;
    }
}
