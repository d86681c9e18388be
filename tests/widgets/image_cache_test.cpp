/*
 * Exercises the disk image cache against a small HTTP server running in the same thread.
 * CachedImage gets its cache and its icon recorder through static setters, which the fixture fills
 * before each test and empties afterwards. The tests then set addresses, let events run, and
 * compare the request count, the recorded addresses and the bytes on disk. Because server and
 * client share the event loop, no download can advance while a test body runs without waiting.
 */
#include "widgets/image_cache.h"

#include "support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A web server on 127.0.0.1 that answers every GET with the bytes set for
// its path (404 when none) and counts the requests.
class ImageTestServer : public QObject {
public:
    ImageTestServer()
    {
        // No port is given, so the system picks a free one and url() has to ask for it.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                    // A request may arrive in several pieces, so bytes are collected per socket
                    // until the blank line that ends the headers.
                    m_buffer[socket] += socket->readAll();
                    if (!m_buffer[socket].contains("\r\n\r\n"))
                        return;
                    const QByteArray line = m_buffer[socket].left(m_buffer[socket].indexOf("\r\n"));
                    // "GET /icon.svg HTTP/1.1" split at spaces has the path at index 1; value()
                    // gives an empty path when the line is too short.
                    const QString path = QString::fromLatin1(line.split(' ').value(1));
                    ++requests;
                    const bool known = bodies.contains(path);
                    const QByteArray body = bodies.value(path, "missing");
                    socket->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending bytes are written, so the reply still goes out
                    // whole.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // Looked up when a request arrives, so a test can change a body between two downloads.
    QHash<QString, QByteArray> bodies;
    int requests = 0;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

const QByteArray kImageSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)";

// The cache is declared after the manager it points to and is therefore destroyed before it.
struct ImageCacheFixture : ::testing::Test {
    QTemporaryDir dir;
    ImageTestServer server;
    QNetworkAccessManager manager;
    std::unique_ptr<DiskImageCache> cache;
    QStringList recorded;

    void SetUp() override
    {
        cache = std::make_unique<DiskImageCache>(dir.path() + QStringLiteral("/images"), &manager);
        CachedImage::setSharedCache(cache.get());
        CachedImage::setIconRecorder([this](const QString &url) { recorded.append(url); });
    }
    // The setters are static and outlive the fixture, and the recorder captures this, so both are
    // cleared while the members still exist.
    void TearDown() override
    {
        CachedImage::setSharedCache(nullptr);
        CachedImage::setIconRecorder({});
    }
};

} // namespace

TEST_F(ImageCacheFixture, DownloadsOnceRecordsTheFirstDownloadAndReusesTheCopy)
{
    server.bodies[QStringLiteral("/icon.svg")] = kImageSvg;
    const QString url = server.url(QStringLiteral("/icon.svg"));
    CachedImage first;
    first.setUrl(url);
    // Already known right after setUrl, before any wait for the file.
    EXPECT_TRUE(first.isSvg());
    ASSERT_TRUE(testutil::waitUntil([&] { return !first.file().isEmpty(); }));
    QFile file(first.file().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kImageSvg);
    // The file name is a hash: nothing of the address reaches the disk.
    EXPECT_FALSE(first.file().toLocalFile().contains(QStringLiteral("icon")));
    EXPECT_EQ(recorded, QStringList{url});
    EXPECT_EQ(server.requests, 1);

    // Cached and fresh: shown at once from disk, no download, no record.
    CachedImage second;
    second.setUrl(url);
    ASSERT_TRUE(testutil::waitUntil([&] { return !second.file().isEmpty(); }));
    // Gives a wrongly started download a chance to reach the server before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(recorded.size(), 1);
}

TEST_F(ImageCacheFixture, ExpiredCopyIsShownThenReplacedWithoutARecord)
{
    server.bodies[QStringLiteral("/logo.png")] = "old";
    const QString url = server.url(QStringLiteral("/logo.png"));
    {
        // The scope ends this image before the copy is aged, so the later refresh has just one
        // image watching.
        CachedImage warm;
        warm.setUrl(url);
        ASSERT_TRUE(testutil::waitUntil([&] { return !warm.file().isEmpty(); }));
    }
    // Age the copy past its week.
    const QString path = cache->filePathFor(url);
    QFile aged(path);
    ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
    // Freshness goes by the modification time. setFileTime needs the file open, hence the open
    // call before it.
    ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime));
    aged.close();
    server.bodies[QStringLiteral("/logo.png")] = "new";
    // The warming download was recorded; clearing leaves the list to show the refresh alone.
    recorded.clear();

    CachedImage image;
    QSignalSpy files(&image, &CachedImage::fileChanged);
    image.setUrl(url);
    // One request warmed the cache and the second is the refresh. The spy was attached before
    // setUrl so that the signal for the old copy isn't missed.
    ASSERT_TRUE(testutil::waitUntil([&] { return server.requests == 2 && files.size() >= 1; }));
    // The condition can't become true, so this just lets time pass: the server counts a request
    // before it replies, and the new bytes still have to reach the disk.
    testutil::waitUntil([&] { return false; }, 200);
    QFile fresh(path);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(fresh.readAll(), QByteArray("new"));
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_FALSE(image.isSvg());
}

TEST_F(ImageCacheFixture, EmptyAddressFailuresAndChangesKeepTheFallback)
{
    CachedImage image;
    image.setUrl(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(image.file().isEmpty());
    EXPECT_EQ(server.requests, 0);

    // A failed download leaves no file and no record.
    image.setUrl(server.url(QStringLiteral("/gone.png")));
    // The count rises before the 404 is sent, so the wait after it leaves time for the failure to
    // arrive.
    ASSERT_TRUE(testutil::waitUntil([&] { return server.requests == 1; }));
    testutil::waitUntil([&] { return false; }, 200);
    EXPECT_TRUE(image.file().isEmpty());
    EXPECT_TRUE(recorded.isEmpty());
    // The 404 reply has a body, "missing", which must not end up stored as an image.
    EXPECT_FALSE(QFileInfo::exists(cache->filePathFor(server.url(QStringLiteral("/gone.png")))));

    // An address replaced while loading: the old one's file never shows.
    server.bodies[QStringLiteral("/a.png")] = "a";
    image.setUrl(server.url(QStringLiteral("/a.png")));
    // No events run between the two calls, so the first download can't have finished when the
    // address is emptied.
    image.setUrl(QString());
    testutil::waitUntil([&] { return false; }, 300);
    EXPECT_TRUE(image.file().isEmpty());
}
