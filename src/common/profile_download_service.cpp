/*
 * Adapts the configuration service and the request layer to what a profile download needs: whether
 * a non-blank subscription User-Agent is set, a wait for the remote configuration, and a fetch
 * whose answer is reduced to headers and body.
 */
#include "common/profile_download_service.h"

#include "common/config_service.h"
#include "common/request.h"

bool RequestProfileDownloadService::hasSubscribeUserAgent() const
{
    const auto config = m_config.currentConfig();
    return config && !config->subscribeUa.trimmed().isEmpty();
}

QCoro::Task<> RequestProfileDownloadService::ensureOssConfigLoaded()
{
    auto loading = m_config.ensureOssConfigLoaded();
    co_await std::move(loading);
}

QCoro::Task<FileResponse> RequestProfileDownloadService::getFileResponseForUrl(QString url)
{
    auto fetching = m_request.getFileResponseForUrl(std::move(url));
    HttpResponse response = co_await std::move(fetching);
    FileResponse out;
    out.headers = std::move(response.headers);
    out.body = std::move(response.bytes);
    co_return out;
}
