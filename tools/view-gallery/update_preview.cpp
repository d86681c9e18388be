/*
 * Creates the download on first read, then reapplies the preview's progress and error at each
 * read.
 */
#include "update_preview.h"

UpdateDownload *UpdateDownloadPreview::download()
{
    if (!m_download)
        m_download = new UpdateDownload(QStringLiteral("https://127.0.0.1/preview.dmg"), m_version, {}, {}, {}, this);
    m_download->setPreview(m_progress, m_error);
    return m_download;
}
