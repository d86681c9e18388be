/*
 * Connects profile downloads to the panel's configuration and request services. The configuration
 * is loaded on a best-effort basis, so its failure ends in a log line, while a failed download
 * reaches the awaiting caller as an exception.
 */
#include "common/profile/profile_download_service.h"

#include "common/panel/config_service.h"
#include "common/panel/request.h"
#include "foundation/masking.h"
#include "foundation/logging.h"

bool RequestProfileDownloadService::hasSubscribeUserAgent() const
{
    // No loaded configuration and a blank subscribeUa both give false.
    const auto config = m_config.currentConfig();
    return config && !config->subscribeUa.trimmed().isEmpty();
}

// A remote configuration that cannot be loaded leaves the default
// User-Agent: the download still runs.
QCoro::Task<> RequestProfileDownloadService::ensureOssConfigLoaded()
{
    try {
        auto loading = m_config.ensureOssConfigLoaded();
        co_await std::move(loading);
    } catch (...) {
        commonPrint().log(QStringLiteral("ensureOssConfigLoaded failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

QCoro::Task<FileResponse> RequestProfileDownloadService::getFileResponseForUrl(QString url)
{
    auto fetching = m_request.getFileResponseForUrl(std::move(url));
    HttpResponse response = co_await std::move(fetching);
    FileResponse out;
    // Headers and body are moved across, which avoids copying a large profile.
    out.headers = std::move(response.headers);
    out.body = std::move(response.bytes);
    co_return out;
}
