#pragma once
// Shared pieces of the state-cell tests: a temporary home for every file the
// cells touch, and a save dialog that records what it was offered.

#include "foundation/app_path.h"
#include "providers/notifier.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace providers_test {

// Points the support, temporary and downloads directories into a fresh folder.
class TempHome {
public:
    TempHome()
    {
        qputenv("DRAVIK_SUPPORT_DIR", path("support").toUtf8());
        qputenv("DRAVIK_TEMP_DIR", path("tmp").toUtf8());
        qputenv("DRAVIK_DOWNLOADS_DIR", path("downloads").toUtf8());
        AppPath::reload();
    }
    ~TempHome()
    {
        qunsetenv("DRAVIK_SUPPORT_DIR");
        qunsetenv("DRAVIK_TEMP_DIR");
        qunsetenv("DRAVIK_DOWNLOADS_DIR");
        AppPath::reload();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Entries of the temporary directory.
    QStringList tempFiles() const { return QDir(path("tmp")).entryList(QDir::Files | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir m_dir;
};

// A save dialog that saves into a folder, or is cancelled when none is given.
// Installed as the process picker while it lives. (Its Picker side lives in
// the .cpp, so this header does not pull the file helpers in.)
class FakePicker {
public:
    explicit FakePicker(QString saveDir = {});
    ~FakePicker();

    QString offeredName() const;
    QByteArray offeredBytes() const;
    int offers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Records the toasts shown while it lives.
struct ToastRecorder {
    ToastRecorder()
    {
        setToastSink([this](MessageLevel level, const QString &text) { toasts.append({level, text}); });
    }
    ~ToastRecorder() { setToastSink(nullptr); }
    QList<QPair<MessageLevel, QString>> toasts;
};

} // namespace providers_test
