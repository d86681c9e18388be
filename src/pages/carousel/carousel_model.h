#pragma once
// The banner carousel's state: the banners in the order given, the banner on
// screen, the 4-s automatic advance (only with more than one banner, with
// wrap-around), the hold of a pressed pointer and the cover of another page
// or dialog, the height for a width and the opening of a banner's link.
// Links open only for http, https and mailto; anything else, or a link the
// system refuses, shows "Unable to open link".

#include "models/remote_config.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Timer;

class CarouselModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // Each {"Carouselimages": text, "Carouseladdress": text}, as the remote
    // configuration writes them.
    Q_PROPERTY(QVariantList banners READ bannersVariant WRITE setBannersVariant NOTIFY bannersChanged)
    Q_PROPERTY(int count READ count NOTIFY bannersChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool autoAdvance READ autoAdvance NOTIFY bannersChanged)
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)
    // Another page or dialog covers the carousel's page: ticks do nothing.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
public:
    static constexpr qint64 kAdvanceMs = 4000;
    static constexpr int kSlideMs = 800;

    enum Roles { Image = Qt::UserRole + 1, Link };
    Q_ENUM(Roles)

    explicit CarouselModel(QObject *parent = nullptr);
    ~CarouselModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new list replaces the old one; the position is kept.
    void setBanners(const QList<Carousel> &banners);
    const QList<Carousel> &banners() const { return m_banners; }
    QVariantList bannersVariant() const;
    void setBannersVariant(const QVariantList &banners);
    int count() const { return int(m_banners.size()); }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    bool autoAdvance() const { return m_banners.size() > 1; }
    bool held() const { return m_held; }
    bool covered() const { return m_covered; }
    void setCovered(bool covered);
    bool timerRunning() const;

    // The banners of a configuration that the carousel shows: those with an image.
    static QList<Carousel> shownBanners(const RemoteConfig &config);
    // 145 from a window width of 400, else 100.
    static double heightForWidth(double windowWidth) { return windowWidth >= 400 ? 145 : 100; }
    Q_INVOKABLE double heightFor(double windowWidth) const { return heightForWidth(windowWidth); }
    // A pointer pressed on the carousel stops the advance; its release (or
    // the end of a drag) starts it again with a fresh 4 s.
    Q_INVOKABLE void press();
    Q_INVOKABLE void release();
    // A tap on a banner: nothing for an empty link.
    Q_INVOKABLE void openLink(const QString &link);
    // Whether openLink hands the link to the system.
    static bool isOpenableLink(const QString &link);

signals:
    void bannersChanged();
    void currentIndexChanged();
    void heldChanged();
    void coveredChanged();
    // The view slides to index (800 ms) after an automatic step.
    void advanced(int index);

private:
    void restartTimer();
    void tick();
    void showError(const QString &text);

    QList<Carousel> m_banners;
    std::unique_ptr<Timer> m_timer;
    int m_currentIndex = 0;
    bool m_held = false;
    bool m_covered = false;
};
