/*
 * Turns the panel API's remote configuration into variant maps for QML. Construction subscribes to
 * the configuration's revision and loads once; each later revision runs the same reload, which
 * signals only when the list differs.
 */
#include "pages/carousel/remote_banners.h"

#include "pages/carousel/carousel_model.h"
#include "pagekit/panelkit/panel_api.h"

RemoteBanners::RemoteBanners(QObject *parent) : RemoteBanners(nullptr, parent) {}

RemoteBanners::RemoteBanners(PanelApi *api, QObject *parent) : QObject(parent), m_api(api ? api : panelApi())
{
    if (m_api)
        m_watch = m_api->remoteConfigRevision()->listen([this](quint64) { reload(); });
    reload();
}

RemoteBanners::~RemoteBanners() = default;

void RemoteBanners::reload()
{
    QVariantList banners;
    // Without an API or a configuration the list becomes empty, clearing banners shown before.
    if (m_api) {
        if (const auto config = m_api->remoteConfig())
            for (const Carousel &banner : CarouselModel::shownBanners(*config))
                banners.append(QVariantMap{{QStringLiteral("Carouselimages"), banner.carouselImages},
                                           {QStringLiteral("Carouseladdress"), banner.carouselAddress}});
    }
    if (banners == m_banners)
        return;
    m_banners = banners;
    emit bannersChanged();
}
