#pragma once

#include <QList>
#include <QStringList>
#include <QThread>

#include <memory>

// Shared, process-wide state that the first thread to ask for it builds
// under one lock, read on a thread of its own right after the application is
// made, so neither the QML loader thread nor the GUI thread builds it in the
// middle of the start:
// - the font database: without help the loader thread reads it (the
//   Material style asks for its face while its module is imported) while
//   the root view waits on it; the default family's fallbacks and the
//   style's face query come with it;
// - the image-format plugins: the first image the GUI thread decodes (the
//   navigation rail's application icon) would otherwise load each of them.
// - the faces of the first page of either start (signedOutStartFaces() and
//   the dashboard's signedInStartFaces()), whose font matching is kept for
//   the GUI thread (font_match_cache.h).
// - the sign-in page's icons, read and parsed into SvgIcon's cache
//   (signedOutStartIcons()), and the shapes of the kit's loading indicator,
//   which its configuration chip shows at once; the page's first frame would
//   otherwise make both on the GUI thread.
// On a second thread of its own, as it shares nothing with the above:
// - the TLS back end and the default TLS configuration: every HTTP reply
//   the network access manager makes (plain HTTP too) copies that
//   configuration, and the first copy loads the back end, starts OpenSSL
//   and reads the system's certificate settings; the start's first requests
//   (the configuration sources, the session check) are made on the GUI
//   thread before the first frame.
// The object waits for both threads when it goes.
struct TextFace;

// Pixel size and weight of each face the sign-in page draws on a start
// without a session, at text scale 1.
QList<TextFace> signedOutStartFaces();

// The icon sources the sign-in page draws on a start without a session.
QStringList signedOutStartIcons();

class StartupWarmUp {
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

    // Waits until the threads are done (the destructor waits too).
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QThread> m_network;
};
