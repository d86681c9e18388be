/*
 * Routes the calls that code makes through appSeams() into in-memory recorders for as long as a
 * RecordingSeams object lives. Calls land in plain public members that the test reads afterwards,
 * while accept, context and saveAnswer are set beforehand to choose the replies. Hiding a message
 * only counts; it removes nothing from the shown list.
 */
#pragma once
// Recording stand-ins for the application seams of the store and account
// screens; install them with installRecordingSeams and read what was asked.

#include "pagekit/panelkit/app_seams.h"

#include <QList>
#include <QStringList>

struct RecordingMessenger final : Messenger {
    QList<SnackMessage> shown;
    int hidden = 0;
    void show(SnackMessage message) override { shown.append(std::move(message)); }
    void hideCurrent() override { ++hidden; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : shown)
            out.append(m.text);
        return out;
    }
};

struct RecordingClipboard final : Clipboard {
    QStringList texts;
    bool accept = true;
    bool setText(const QString &text) override
    {
        // A refused text is not kept, unlike in RecordingUrlOpener, which lists the URL even when
        // it answers false.
        if (accept)
            texts.append(text);
        return accept;
    }
};

struct RecordingUrlOpener final : UrlOpener {
    QList<QUrl> opened;
    bool accept = true;
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return accept;
    }
};

struct RecordingNavigator final : PanelNavigator {
    QList<PageLabel> pages;
    int pops = 0;
    bool context = true;
    void toPage(PageLabel label) override { pages.append(label); }
    bool hasCurrentContext() const override { return context; }
    void popToFirst() override { ++pops; }
};

struct RecordingAppCore final : AppCore {
    int trayUpdates = 0;
    QStringList lines;
    QList<QPair<QString, QByteArray>> saved;
    std::optional<QString> saveAnswer;
    void updateTray() override { ++trayUpdates; }
    void log(const QString &line) override { lines.append(line); }
    std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) override
    {
        // Kept whatever the answer; saveAnswer starts empty, so the caller gets nullopt by
        // default.
        saved.append({fileName, bytes});
        return saveAnswer;
    }
};

// All five, installed in appSeams() for the lifetime of the object.
struct RecordingSeams {
    RecordingMessenger messenger;
    RecordingClipboard clipboard;
    RecordingUrlOpener urlOpener;
    RecordingNavigator navigator;
    RecordingAppCore appCore;
    // Member initializers run before the constructor body, so this holds the seams from before the
    // swap. Nested objects must end in reverse order, or a destructor puts back pointers to
    // destroyed recorders.
    AppSeams previous = appSeams();
    RecordingSeams() { appSeams() = AppSeams{&messenger, &clipboard, &urlOpener, &navigator, &appCore}; }
    ~RecordingSeams() { appSeams() = previous; }
    // A copy's destructor would restore the seams while the first object is still in use.
    RecordingSeams(const RecordingSeams &) = delete;
    RecordingSeams &operator=(const RecordingSeams &) = delete;
};
