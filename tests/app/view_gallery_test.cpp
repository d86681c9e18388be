// The app a user runs shows real pages only; the gallery and its
// demonstration values live in tools/view-gallery. Both executables run as
// child processes in a temporary support folder, every outside address
// pointing at a closed local port.

#include "app/root_view.h"
#include "local_secrets.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString binary(const char *name) { return QStringLiteral(DRAVIK_BINARY_DIR "/bin/") + QLatin1String(name); }

struct ProcessRun {
    int exitCode = -1;
    QString output;
};

ProcessRun runWith(const QString &program, const QStringList &args, const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    for (const char *sub : {"support", "tmp", "cache"})
        QDir(dir.path()).mkpath(QLatin1String(sub));
    env.insert("DRAVIK_SUPPORT_DIR", dir.filePath("support"));
    env.insert("DRAVIK_TEMP_DIR", dir.filePath("tmp"));
    env.insert("DRAVIK_CACHE_DIR", dir.filePath("cache"));
    env.insert("DRAVIK_HOST_STATE", dir.filePath("host-state.json"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("xdg"));
    writeLocalSecretsFile(dir.filePath("secrets.json"));
    env.insert("DRAVIK_SECRETS_FILE", dir.filePath("secrets.json"));
    env.insert("DRAVIK_HOST_TOOLS_DIR", QStringLiteral(DRAVIK_BINARY_DIR "/host-standins"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ProcessRun out;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return out;
    }
    out.output = QString::fromUtf8(process.readAll());
    out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return out;
}

// Width and height of a PNG file from its header; 0x0 when it is none.
QSize pngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    auto be32 = [&](int at) {
        return int((uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8) | uchar(head[at + 3]));
    };
    return QSize(be32(16), be32(20));
}

// Fixed values of the gallery's pages and demonstration cells and panels,
// and the names of their types.
const QStringList kDemoValues = {
    QStringLiteral("ann@example.com"),      QStringLiteral("120 GB / 200 GB"),   QStringLiteral("Maintenance on Sunday"),
    QStringLiteral("Amsterdam 01"),         QStringLiteral("192.168.1.23"),      QStringLiteral("203.0.113.24"),
    QStringLiteral("api2.dravik.example"),  QStringLiteral("unsolved-demo-key"), QStringLiteral("user@dravik.example"),
    QStringLiteral("Global Select"),        QStringLiteral("t.example/204"),     QStringLiteral("Faster start-up"),
    QStringLiteral("Dravik_1.2.3.dmg"),     QStringLiteral("2026-12-17 03:00"),  QStringLiteral("KitGallery"),
    QStringLiteral("KitOverlayGallery"),    QStringLiteral("ShellGallery"),      QStringLiteral("GalleryWindow"),
    QStringLiteral("DashboardDemo"),        QStringLiteral("SubscriptionCardDemo"), QStringLiteral("LoginDemo"),
};

// The values found in the file's bytes as UTF-8 or as UTF-16 (string
// literals and compiled QML hold UTF-16).
QStringList valuesIn(const QString &path, const QStringList &values)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read %1)").arg(path)};
    const QByteArray bytes = file.readAll();
    QStringList found;
    for (const QString &value : values) {
        const QByteArray utf16(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
        if (bytes.contains(value.toUtf8()) || bytes.contains(utf16))
            found.append(value);
    }
    return found;
}

} // namespace

TEST(AppPages, TheAppAcceptsOnlyItsOwnPages)
{
    for (const char *page : {"home", "login", "dashboard", "proxies", "profiles", "plans", "more"})
        EXPECT_TRUE(isAppPage(QLatin1String(page))) << page;
    for (const char *page : {"gallery", "gallery-states", "toasts", "updates", "scaffold", "settings", "dialog", "sheet",
                             "dashboard-signed-in", "dashboard-cards", "login-banner", "login-reset-password", "Dashboard", ""})
        EXPECT_FALSE(isAppPage(QLatin1String(page))) << page;
}

TEST(AppPages, TheAppRefusesGalleryPagesOnItsCommandLine)
{
    for (const char *page : {"gallery", "dashboard-signed-in", "login-detail", "toasts"}) {
        QTemporaryDir dir;
        const ProcessRun result = runWith(binary("Dravik"), {QStringLiteral("--page=") + QLatin1String(page)}, dir);
        EXPECT_EQ(result.exitCode, 2) << page << "\n" << result.output.toStdString();
        EXPECT_TRUE(result.output.contains(QStringLiteral("Unknown value of --page: \"%1\"").arg(QLatin1String(page))))
            << result.output.toStdString();
        // Refused before the data phase: nothing was stored.
        EXPECT_TRUE(QDir(dir.filePath("support")).isEmpty()) << page;
    }
}

TEST(AppPages, TheAppExecutableHoldsNoDemonstrationValues)
{
    EXPECT_EQ(valuesIn(binary("Dravik"), kDemoValues), QStringList());
    // The same scan sees every one of them in the gallery's executable.
    EXPECT_EQ(valuesIn(binary("view-gallery"), kDemoValues), kDemoValues);
}

TEST(ViewGallery, RendersEachKindOfPage)
{
    // One page of each window: the kit's gallery, the shell's overlays, the
    // dashboard's cards, the dashboard over cells of its own, the sign-in
    // page over the scripted panel with its step taken, and a page pushed
    // over the app's sign-in page.
    for (const char *page : {"gallery-states", "updates", "dashboard-cards", "dashboard-connected", "login-detail", "login-reset-password"}) {
        QTemporaryDir dir;
        const QString shot = dir.filePath("shot.png");
        const ProcessRun result = runWith(binary("view-gallery"),
                                {QStringLiteral("--page=") + QLatin1String(page), QStringLiteral("--width=700"), QStringLiteral("--height=600"),
                                 QStringLiteral("--theme=dark"), QStringLiteral("--reduced-motion"), QStringLiteral("--screenshot=") + shot},
                                dir);
        EXPECT_EQ(result.exitCode, 0) << page << "\n" << result.output.toStdString();
        EXPECT_EQ(pngSize(shot), QSize(700, 600)) << page;
        // Every QML file and type of the page was found.
        EXPECT_FALSE(result.output.contains(QStringLiteral("is not a type")) || result.output.contains(QStringLiteral("is not installed")) ||
                     result.output.contains(QStringLiteral("No such file")))
            << page << "\n" << result.output.toStdString();
    }
}

TEST(ViewGallery, RefusesAnUnknownPage)
{
    QTemporaryDir dir;
    const ProcessRun result = runWith(binary("view-gallery"), {QStringLiteral("--page=plans")}, dir);
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("login-theme-menu"))) << result.output.toStdString();
}
