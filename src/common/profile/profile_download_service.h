#pragma once
// The profile download side over the subscription client of Request: direct
// (never proxied) GETs with the subscription User-Agent, the remote
// configuration's "SubscribeUa" read from the configuration service. Start-up
// installs it with setProfileDownloadService.

#include "models/profile.h"

class ConfigService;
class Request;

class RequestProfileDownloadService : public ProfileDownloadService {
public:
    RequestProfileDownloadService(Request &request, ConfigService &config) : m_request(request), m_config(config) {}

    bool hasSubscribeUserAgent() const override;
    QCoro::Task<> ensureOssConfigLoaded() override;
    QCoro::Task<FileResponse> getFileResponseForUrl(QString url) override;

private:
    Request &m_request;
    ConfigService &m_config;
};
