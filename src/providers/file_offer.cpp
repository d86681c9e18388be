/*
 * Makes sure a picker exists before anything is written, then gives the dialog a finished
 * temporary file.
 */
#include "providers/file_offer.h"

#include "foundation/app_path.h"
#include "foundation/errors.h"
#include "foundation/utils.h"

std::optional<QString> offerTextForSaving(const QString &fileName, const QString &text)
{
    Picker *dialog = picker();
    if (!dialog)
        throw AppException(QStringLiteral("No save dialog is available"));
    const QString tempPath = appPath().tempFilePath();
    try {
        FileExt::safeWriteAsString(tempPath, text);
    } catch (...) {
        // The write may have left a partial file behind, so it goes before the error does.
        FileSystemEntityExt::safeDelete(tempPath);
        throw;
    }
    return dialog->saveFileWithPath(fileName, tempPath);
}
