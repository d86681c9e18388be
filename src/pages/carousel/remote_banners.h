#pragma once
// The banners of the held remote configuration that the carousel shows
// (those with an image), following every configuration applied.

#include "providers/cell.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PanelApi;

class RemoteBanners : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // As CarouselBanner.items takes them.
    Q_PROPERTY(QVariantList banners READ banners NOTIFY bannersChanged)
public:
    explicit RemoteBanners(QObject *parent = nullptr);
    // api: null takes the run's panelApi().
    RemoteBanners(PanelApi *api, QObject *parent);
    ~RemoteBanners() override;

    QVariantList banners() const { return m_banners; }

signals:
    void bannersChanged();

private:
    void reload();

    PanelApi *m_api;
    QVariantList m_banners;
    cells::Subscription m_watch;
};
