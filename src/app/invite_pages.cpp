#include "app/invite_pages.h"

#include "foundation/errors.h"
#include "foundation/utils.h"
#include "pages/invite/invite_routes.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

SaveLocationChooser &saveLocationChooser()
{
    static SaveLocationChooser chooser;
    return chooser;
}

// The platform's file dialogs (widgets), starting in the download folder.
class DialogPicker final : public Picker {
public:
    std::optional<PickedFile> pickerFile() override
    {
        const QString path = QFileDialog::getOpenFileName(nullptr, QString(), downloadFolder());
        if (path.isEmpty())
            return std::nullopt;
        return PickedFile{QFileInfo(path).fileName(), path};
    }

    std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) override
    {
        const QString proposed = QDir(downloadFolder()).filePath(fileName);
        const QString path = saveLocationChooser() ? saveLocationChooser()(proposed)
                                                   : QFileDialog::getSaveFileName(nullptr, QString(), proposed);
        if (path.isEmpty())
            return std::nullopt;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw MessageException(file.errorString());
        return path;
    }

private:
    // The user's download folder, made when missing: a dialog given a folder
    // that does not exist opens in the process's working folder instead.
    static QString downloadFolder()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return QDir::homePath();
        return folder;
    }
};

} // namespace

void setSaveLocationChooser(SaveLocationChooser chooser)
{
    saveLocationChooser() = std::move(chooser);
}

void installInvitePages(AppContext &)
{
    // The pages take the run's panel seam (panelApi()) and app seams. Saving
    // the QR image goes through the process-wide picker: the dialogs here
    // unless the run installed others.
    static DialogPicker dialogs;
    if (!picker())
        setPicker(&dialogs);
    InviteRoutes::registerOpeners();
}
